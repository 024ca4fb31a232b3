// The characters a query matched, marked in the rows of the built page:
// mapped back to the characters shown, and drawn without moving anything.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, openLauncher, searchBox, waitForRowKeys } from './harness.js';

after(closeBrowser);

const windows = [
	{ id: 1, app_name: 'mousepad', title: 'Mousepad - notes.txt' },
	{ id: 2, app_name: 'code', title: 'Visual Studio Code' }
];
const snippets = [{ title: 'ｶﾞｲﾄﾞ 改訂', content: 'x', tags: null }];
const clipboard = ['line one\nメモ帳 two'];

// Each drawn row: its text, the marked pieces, and what marks change in its layout.
const drawnMarks = (page) =>
	page.$$eval('[role=option]', (options) =>
		options.map((row) => {
			const marks = [...row.querySelectorAll('mark')];
			const spans = [...new Set(marks.map((m) => m.parentElement))];
			const rowHeight = row.getBoundingClientRect().height;
			// The same spans with the marks taken out must lay out the same.
			const before = spans.map((s) => s.getBoundingClientRect().toJSON());
			const html = spans.map((s) => s.innerHTML);
			// Setting the plain text drops the <mark> elements.
			spans.forEach((s) => {
				const plain = s.textContent;
				s.textContent = plain;
			});
			const after = spans.map((s) => s.getBoundingClientRect().toJSON());
			spans.forEach((s, i) => (s.innerHTML = html[i]));
			return {
				marked: marks.map((m) => m.textContent),
				rowHeight,
				// Kerning across a mark's edge may shift a glyph by a fraction of a pixel.
				moved: before.some((b, i) =>
					['x', 'y', 'width', 'height'].some((k) => Math.abs(b[k] - after[i][k]) >= 0.5)
				)
			};
		})
	);

for (const [tab, query, keys, marked] of [
	['Apps', 'msp', ['app-1'], ['M', 's', 'p', 'm', 's', 'p']],
	['Apps', 'code', ['app-2'], ['Code', 'code']],
	['Snippets', 'がい', ['snippet-ｶﾞｲﾄﾞ 改訂'], ['ｶﾞｲ']],
	['Clipboard', 'memo', ['clip-line one\nメモ帳 two'], ['メモ']]
]) {
	test(`${tab}: "${query}" marks ${marked.join(', ')}`, async () => {
		const { page, close } = await openLauncher({ windows, snippets, clipboard });
		await page.getByRole('button', { name: tab, exact: true }).click();
		await searchBox(page).fill(query);
		await waitForRowKeys(page, keys);
		const [row] = await drawnMarks(page);
		assert.deepEqual(row.marked, marked);
		assert.equal(row.rowHeight, 32);
		assert.equal(row.moved, false, 'the marks moved the text');
		await close();
	});
}
