// Whichever way a dialog closes, the search box has the keyboard focus again,
// so the next key typed goes into the query: at once, and for a save once
// its 100 ms have passed.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, openLauncher } from './harness.js';
import { dialog, openNewSnippet, openSettings, searchBox, viewSnippet } from './dialogs-support.js';

after(closeBrowser);

const snippets = [{ title: 'Memo', content: 'some text', tags: null }];
const button = (scope, name) => scope.getByRole('button', { name, exact: true });

const closings = [
	[
		'the new-snippet dialog by Escape',
		async (page) => {
			await openNewSnippet(page);
			await page.keyboard.press('Escape');
		}
	],
	[
		'the new-snippet dialog by キャンセル',
		async (page) => {
			await button(await openNewSnippet(page), 'キャンセル').click();
		}
	],
	[
		'the new-snippet dialog by a save',
		async (page) => {
			const d = await openNewSnippet(page);
			await d.getByPlaceholder('タイトル').fill('title');
			await d.getByPlaceholder('スニペット内容').fill('content');
			await button(d, 'OK').click();
		}
	],
	[
		'the viewer by 閉じる',
		async (page) => {
			await button(await viewSnippet(page, 'Memo'), '閉じる').click();
		}
	],
	[
		'the viewer by Escape in its content area',
		async (page) => {
			await (await viewSnippet(page, 'Memo')).locator('textarea').click();
			await page.keyboard.press('Escape');
		}
	],
	[
		'the viewer by a delete',
		async (page) => {
			await button(await viewSnippet(page, 'Memo'), '削除').click();
		}
	],
	[
		'the settings dialog by キャンセル',
		async (page) => {
			await button(await openSettings(page), 'キャンセル').click();
		}
	],
	[
		'the settings dialog by a save',
		async (page) => {
			await button(await openSettings(page), '保存').click();
		}
	]
];

for (const [name, close] of closings) {
	test(`closing ${name} gives the search box the focus`, async () => {
		const { page, close: done } = await openLauncher({ snippets });
		await close(page);
		await page.locator('[data-dialog]').waitFor({ state: 'detached' });
		if (name.endsWith('a save')) {
			await page.waitForFunction(() => document.activeElement?.matches('input[aria-placeholder$="検索..."]'));
		}
		await page.keyboard.type('q');
		// The letter may wait a few milliseconds for its rows before it shows.
		await page
			.waitForFunction(
				() => document.querySelector('input[aria-placeholder$="検索..."]')?.value === 'q',
				null,
				{
					timeout: 2000
				}
			)
			.catch(() => {});
		assert.equal(await searchBox(page).inputValue(), 'q');
		assert.equal(await dialog(page, 'new-snippet').count(), 0);
		await done();
	});
}
