import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, openLauncher, screenshot, settle } from './harness.js';
import {
	assertSameColour,
	consoleErrorsAfter,
	dialog,
	focusedSelector,
	openNewSnippet,
	openTab,
	searchBox,
	storedSettings,
	styleOf,
	assertPanel
} from './dialogs-support.js';

after(closeBrowser);

const fields = {
	title: (d) => d.getByPlaceholder('タイトル', { exact: true }),
	content: (d) => d.getByPlaceholder('スニペット内容', { exact: true }),
	tags: (d) => d.getByPlaceholder('タグ (カンマ区切り)', { exact: true })
};

async function fillAll(d, { title = '', content = '', tags = '' }) {
	await fields.title(d).fill(title);
	await fields.content(d).fill(content);
	await fields.tags(d).fill(tags);
}

async function enteredValues(d) {
	return Promise.all(Object.values(fields).map((f) => f(d).inputValue()));
}

describe('new-snippet dialog', () => {
	test('"> snippet" with more text opens it empty, with the focus in the title field', async () => {
		const { page, host, close } = await openLauncher({});
		await searchBox(page).fill('> snippet hello');
		const d = dialog(page, 'new-snippet');
		await d.waitFor();
		assert.equal(await d.locator('h2').textContent(), '新しいスニペット');
		assert.deepEqual(await enteredValues(d), ['', '', '']);
		assert.equal(await searchBox(page).inputValue(), '');
		assert.equal(await focusedSelector(page), 'input[placeholder="タイトル"]');
		assert.equal(await d.locator('p').textContent(), '保存するには Ctrl+Enter を押してください');
		assert.deepEqual(await d.locator('button').allTextContents(), ['キャンセル', 'OK']);
		assert.equal(await host.count('save_snippet'), 0);
		await fillAll(d, { title: 'メモ', content: 'line one\n\tindented\u3000wide', tags: 'a, b' });
		await screenshot(page, 'dialog-new-snippet');
		await close();
	});

	// Escape from each field closes and keeps everything; Ctrl+Enter saves only from content and tags.
	for (const field of ['title', 'content', 'tags']) {
		test(`Escape in the ${field} field closes, keeps the entered values and does not reach the page`, async () => {
			const { page, host, close } = await openLauncher({});
			const d = await openNewSnippet(page);
			await fillAll(d, { title: 'T', content: 'C', tags: 'x' });
			await fields[field](d).focus();
			await page.keyboard.press('Escape');
			await d.waitFor({ state: 'detached' });
			assert.equal(await host.count('window.hide'), 0);
			assert.equal(await host.count('save_snippet'), 0);
			await openNewSnippet(page);
			assert.deepEqual(await enteredValues(d), ['T', 'C', 'x']);
			await close();
		});

		test(`Ctrl+Enter in the ${field} field ${field === 'title' ? 'does not save' : 'saves'}`, async () => {
			const { page, host, close } = await openLauncher({});
			const d = await openNewSnippet(page);
			await fillAll(d, { title: 'T', content: 'C', tags: '' });
			await fields[field](d).focus();
			await page.keyboard.press('Control+Enter');
			if (field === 'title') {
				await page.waitForTimeout(100);
				assert.equal(await host.count('save_snippet'), 0);
				assert.equal(await d.count(), 1);
			} else {
				await d.waitFor({ state: 'detached' });
				assert.deepEqual(
					(await host.calls('save_snippet')).map((c) => c.args),
					[{ title: 'T', content: 'C', tags: null }]
				);
			}
			await close();
		});
	}

	test('Enter without Ctrl saves nothing and makes a new line in the content', async () => {
		const { page, host, close } = await openLauncher({});
		const d = await openNewSnippet(page);
		await fillAll(d, { title: 'T', content: 'C', tags: 'x' });
		for (const field of ['title', 'tags']) {
			await fields[field](d).focus();
			await page.keyboard.press('Enter');
		}
		await fields.content(d).focus();
		await page.keyboard.press('End');
		await page.keyboard.press('Enter');
		await settle(page);
		assert.equal(await fields.content(d).inputValue(), 'C\n');
		assert.equal(await host.count('save_snippet'), 0);
		assert.equal(await d.count(), 1);
		await close();
	});

	test('a blank title or content blocks the save silently', async () => {
		const { page, host, consoleErrors, close } = await openLauncher({});
		const d = await openNewSnippet(page);
		for (const [title, content] of [
			['', 'C'],
			['   ', 'C'],
			['T', ''],
			['T', ' \n\t '],
			['\u3000', 'C']
		]) {
			await fillAll(d, { title, content, tags: 'a' });
			await d.getByRole('button', { name: 'OK' }).click();
			await fields.content(d).focus();
			await page.keyboard.press('Control+Enter');
		}
		await page.waitForTimeout(100);
		assert.equal(await host.count('save_snippet'), 0);
		assert.equal(await d.count(), 1);
		assert.deepEqual(consoleErrors, []);
		await close();
	});

	const sent = [
		['names alone, in order, from spaces and empty entries', '  a , ,b,, c ', ['a', 'b', 'c']],
		['commas and spaces only give null', ' , ,, ', null],
		['an empty field gives null', '', null]
	];
	for (const [name, tagsText, tags] of sent) {
		test(`OK sends title and content as typed and tags: ${name}`, async () => {
			const { page, host, close } = await openLauncher({});
			const d = await openNewSnippet(page);
			await fillAll(d, { title: '  spaced title ', content: ' body\r\n', tags: tagsText });
			await d.getByRole('button', { name: 'OK' }).click();
			await d.waitFor({ state: 'detached' });
			assert.deepEqual(
				(await host.calls('save_snippet')).map((c) => c.args),
				[{ title: '  spaced title ', content: ' body\n', tags }]
			);
			await close();
		});
	}

	test('a successful save empties the values, fetches nothing, and focuses the search box 100 ms later', async () => {
		const { page, host, close } = await openLauncher({});
		await openTab(page, 'Snippets');
		const d = await openNewSnippet(page);
		await fillAll(d, { title: 'T', content: 'C', tags: 't' });
		await page.evaluate(() => {
			const box = document.querySelector('input[aria-placeholder$="検索..."]');
			box.addEventListener('focus', () => (window.__searchFocusedAt = performance.now()));
			box.blur();
		});
		const fetches = await host.count('get_snippets');
		await d.getByRole('button', { name: 'OK' }).click();
		await d.waitFor({ state: 'detached' });
		await page.waitForFunction(() => window.__searchFocusedAt !== undefined);
		const [answeredAt, focusedAt] = await page.evaluate(() => [
			window.__kavriDouble.answers.find((a) => a.name === 'save_snippet').at,
			window.__searchFocusedAt
		]);
		assert.ok(focusedAt - answeredAt >= 95, `focused ${focusedAt - answeredAt} ms after the answer`);
		assert.equal(await host.count('get_snippets'), fetches, 'the save fetched the list again');
		await page.getByTitle('スニペット追加').click();
		assert.deepEqual(await enteredValues(d), ['', '', '']);
		await close();
	});

	test('a failed save logs "Failed to save snippet:" and keeps the dialog with its values', async () => {
		const { page, consoleErrors, close } = await openLauncher({ fail: { save_snippet: 'disk full' } });
		const d = await openNewSnippet(page);
		await fillAll(d, { title: 'T', content: 'C', tags: 'a,b' });
		await d.getByRole('button', { name: 'OK' }).click();
		assert.deepEqual(await consoleErrorsAfter(consoleErrors, 1, page), [
			['Failed to save snippet:', 'disk full']
		]);
		assert.equal(await d.count(), 1);
		assert.equal(
			await d
				.locator('[data-dialog-error]')
				.textContent()
				.then((t) => t.trim()),
			'保存できませんでした: disk full'
		);
		assert.deepEqual(await enteredValues(d), ['T', 'C', 'a,b']);
		await close();
	});

	test('キャンセル keeps the values; a clipboard row then replaces only the content', async () => {
		const { page, host, close } = await openLauncher({ clipboard: ['from the clipboard'] });
		const d = await openNewSnippet(page);
		await fillAll(d, { title: 'kept title', content: 'old content', tags: 'kept' });
		await d.getByRole('button', { name: 'キャンセル' }).click();
		await d.waitFor({ state: 'detached' });
		await openTab(page, 'Clipboard');
		await page.getByTitle('スニペットへ追加').click();
		await d.waitFor();
		assert.deepEqual(await enteredValues(d), ['kept title', 'from the clipboard', 'kept']);
		assert.equal(await host.count('save_snippet'), 0);
		await close();
	});

	test('a click on the dark layer does nothing', async () => {
		const { page, close } = await openLauncher({});
		const d = await openNewSnippet(page);
		await page.mouse.click(5, 695);
		await settle(page);
		assert.equal(await d.count(), 1);
		await close();
	});

	test('draws the panel in the popover colours and the fields at their sizes', async () => {
		const { page, close } = await openLauncher({});
		const d = await openNewSnippet(page);
		const panel = d.getByRole('dialog');
		await assertPanel(page, panel, {
			maxWidth: '896px',
			border: 'hsl(240 3.7% 15.9%)',
			background: 'hsl(240 10% 3.9%)'
		});
		await assertSameColour(
			page,
			(await styleOf(d, ['background-color']))['background-color'],
			'rgb(0 0 0 / 0.5)',
			'layer'
		);
		const h = await styleOf(d.locator('h2'), ['font-size', 'font-weight', 'margin-bottom']);
		assert.deepEqual(h, { 'font-size': '20px', 'font-weight': '700', 'margin-bottom': '16px' });

		await fields.content(d).focus();
		for (const name of ['title', 'tags']) {
			const f = await styleOf(fields[name](d), [
				'height',
				'padding-left',
				'padding-top',
				'border-top-width',
				'border-top-left-radius',
				'font-family',
				'font-size',
				'border-top-color',
				'width'
			]);
			assert.equal(f.height, '32px', name);
			assert.equal(f['padding-left'], '10px', name);
			assert.equal(f['padding-top'], '4px', name);
			assert.equal(f['border-top-width'], '1px', name);
			assert.equal(f['border-top-left-radius'], '8px', name);
			assert.equal(f['font-size'], '14px', name);
			assert.equal(f.width, '846px', name);
			assert.match(f['font-family'], /^Menlo,/, name);
			await assertSameColour(page, f['border-top-color'], 'hsl(240 3.7% 15.9%)', `${name} border`);
		}
		await fields.title(d).focus();
		await assertSameColour(
			page,
			(await styleOf(fields.title(d), ['border-top-color']))['border-top-color'],
			'hsl(240 4.9% 83.9%)',
			'focused title border'
		);

		const area = fields.content(d);
		const c = await styleOf(area, [
			'min-height',
			'resize',
			'font-family',
			'font-size',
			'padding-top',
			'padding-left',
			'border-top-color',
			'background-color',
			'tab-size'
		]);
		assert.equal(c['min-height'], '400px');
		assert.equal(c.resize, 'vertical');
		assert.match(c['font-family'], /^Menlo,/);
		assert.equal(c['font-size'], '14px');
		assert.equal(c['padding-top'], '8px');
		assert.equal(c['padding-left'], '12px');
		assert.equal(c['tab-size'], '4');
		await assertSameColour(page, c['border-top-color'], 'hsl(240 3.7% 15.9%)', 'content border');
		await assertSameColour(page, c['background-color'], 'hsl(240 10% 3.9%)', 'content background');
		for (const f of [fields.title(d), area, fields.tags(d)]) {
			const colour = await f.evaluate((el) => getComputedStyle(el, '::placeholder').color);
			await assertSameColour(page, colour, 'hsl(240 5% 64.9%)', 'placeholder');
		}
		await area.focus();
		const ring = (await styleOf(area, ['box-shadow']))['box-shadow'];
		// Two shadows: the white 2 px offset, then the ring colour out to 4 px.
		assert.match(ring, /rgb\(255, 255, 255\) 0px 0px 0px 2px, rgb\(212, 212, 216\) 0px 0px 0px 4px/);
		assert.equal((await styleOf(area, ['outline-style']))['outline-style'], 'none');

		const hint = await styleOf(d.locator('p'), ['font-size', 'margin-top', 'color']);
		assert.equal(hint['font-size'], '12px');
		assert.equal(hint['margin-top'], '8px');
		await assertSameColour(page, hint.color, 'hsl(240 5% 64.9%)', 'hint');

		const [title, content, tags, cancel, ok] = await Promise.all([
			fields.title(d).boundingBox(),
			area.boundingBox(),
			fields.tags(d).boundingBox(),
			d.getByRole('button', { name: 'キャンセル' }).boundingBox(),
			d.getByRole('button', { name: 'OK' }).boundingBox()
		]);
		const pb = await panel.boundingBox();
		assert.equal(Math.round(content.y - (title.y + title.height)), 16);
		assert.equal(Math.round(tags.y - (content.y + content.height)), 16);
		assert.equal(Math.round(ok.x - (cancel.x + cancel.width)), 8);
		assert.equal(Math.round(ok.x + ok.width), Math.round(pb.x + pb.width - 25));
		await close();
	});

	test('one-line fields take the input colour at 30 % only in dark mode', async () => {
		for (const [mode, expected] of [
			['dark', 'hsl(240 3.7% 15.9% / 0.3)'],
			['light', 'transparent']
		]) {
			const { page, close } = await openLauncher({ settings: storedSettings({ theme_mode: mode }) });
			await page.waitForFunction(
				(m) => document.documentElement.classList.contains('dark') === (m === 'dark'),
				mode
			);
			const d = await openNewSnippet(page);
			for (const f of [fields.title(d), fields.tags(d)])
				await assertSameColour(
					page,
					(await styleOf(f, ['background-color']))['background-color'],
					expected,
					`${mode} field`
				);
			await close();
		}
	});
});
