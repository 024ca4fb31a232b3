// The keyboard stays inside an open dialog: Tab and Shift+Tab cycle its
// controls and wrap at the ends, and Tab pressed while the focus is still
// outside (the viewer opens without taking it) enters the dialog.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, openLauncher } from './harness.js';
import { openNewSnippet, openSettings, viewSnippet } from './dialogs-support.js';

after(closeBrowser);

const snippets = [{ title: 'Memo', content: 'some text', tags: ['a'] }];

// What has the focus, named so that a failure says where it went.
const focused = (page) =>
	page.evaluate(() => {
		const el = document.activeElement;
		if (!el || el === document.body) return 'body';
		const where = el.closest('[data-dialog]')?.getAttribute('data-dialog') ?? 'page';
		const name =
			el.getAttribute('placeholder') ??
			el.getAttribute('aria-placeholder') ??
			(el.tagName === 'INPUT' ? el.getAttribute('type') : el.textContent?.trim().slice(0, 20));
		return `${where}: ${el.tagName.toLowerCase()} ${name ?? ''}`.trim();
	});

const dialogs = [
	['snippet viewer', 'snippet-viewer', (page) => viewSnippet(page, 'Memo')],
	['new-snippet dialog', 'new-snippet', openNewSnippet],
	['settings dialog', 'settings', openSettings]
];

for (const [name, mark, open] of dialogs) {
	test(`Tab and Shift+Tab keep the focus inside the ${name}`, async () => {
		const { page, close } = await openLauncher({ snippets });
		const d = await open(page);
		const count = await d.locator('button, input, select, textarea').count();
		// Once round forwards from wherever the focus starts, and once more.
		const seen = [];
		for (let i = 0; i < 2 * count + 1; i++) {
			await page.keyboard.press('Tab');
			seen.push(await focused(page));
		}
		assert.ok(
			seen.every((s) => s.startsWith(`${mark}:`)),
			`Tab left the dialog: ${seen.join(' | ')}`
		);
		assert.equal(new Set(seen).size, count, `not every control was reached: ${seen.join(' | ')}`);
		assert.equal(seen[count], seen[0], 'Tab did not wrap to the first control');
		// Backwards from the first control wraps to the last.
		const controls = d.locator('button, input, select, textarea');
		await controls.first().focus();
		await page.keyboard.press('Shift+Tab');
		assert.ok(await controls.last().evaluate((el) => el === document.activeElement), await focused(page));
		await close();
	});
}
