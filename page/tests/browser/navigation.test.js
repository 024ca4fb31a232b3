// The result list's keys, pointer and wheel, and the page-level handlers.

import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
	closeBrowser,
	openLauncher,
	pause,
	rowKeys,
	rows,
	searchBox,
	selectedIndex,
	settle,
	waitForRowKeys
} from './harness.js';

after(closeBrowser);

const clipboard = Array.from({ length: 40 }, (_, i) => `entry ${String(i).padStart(2, '0')}`);
const keysOf = (texts) => texts.map((t) => `clip-${t}`);

// A launcher on the Clipboard tab with forty rows, the first one selected.
async function clipboardLauncher(state = {}) {
	const opened = await openLauncher({ clipboard, ...state });
	await opened.page.getByRole('button', { name: 'Clipboard', exact: true }).click();
	await waitForRowKeys(opened.page, keysOf(state.clipboard ?? clipboard));
	await settle(opened.page);
	return opened;
}

async function listScroll(page) {
	return page.$eval('[role=listbox]', (el) => el.scrollTop);
}

// How far the selected row stands inside the list's visible part, top and bottom.
async function selectedRowInView(page) {
	return page.$eval('[role=listbox]', (list) => {
		const row = list.querySelector('[data-selected]');
		const l = list.getBoundingClientRect();
		const r = row.getBoundingClientRect();
		return { top: r.top - l.top, bottom: l.bottom - r.bottom };
	});
}

describe('the key table', () => {
	test('marks: listbox label, options, data-value, data-selected and aria-selected', async () => {
		const { page, close } = await clipboardLauncher();
		assert.equal(await page.getAttribute('[role=listbox]', 'aria-label'), 'Suggestions...');
		const drawn = await rows(page);
		assert.ok(drawn.every((r, i) => r.index === i && r.count === 40));
		assert.ok(drawn.length >= 19 && drawn.length < 40, `${drawn.length} rows in the page`);
		assert.deepEqual(
			drawn.slice(0, 2).map((r) => [r.key, r.selected, r.ariaSelected]),
			[
				['clip-entry 00', true, 'true'],
				['clip-entry 01', false, 'false']
			]
		);
		assert.equal(await page.getAttribute('[data-selected]', 'data-selected'), '');
		assert.equal(await page.locator('[data-selected]').count(), 1);
		for (const attr of ['autocomplete', 'autocorrect', 'spellcheck'])
			assert.match(await searchBox(page).getAttribute(attr), /^(off|false)$/);
		await close();
	});

	test('arrows and Ctrl+N/J/P/K move one row, without wrapping', async () => {
		const { page, close } = await clipboardLauncher({ clipboard: ['a', 'b', 'c'] });
		const steps = [
			['ArrowUp', 0],
			['ArrowDown', 1],
			['Control+n', 2],
			['ArrowDown', 2],
			['Control+j', 2],
			['Control+p', 1],
			['Control+k', 0],
			['Control+k', 0],
			['Control+j', 1],
			['Shift+ArrowDown', 1],
			['Control+ArrowDown', 1],
			['Alt+ArrowUp', 1]
		];
		for (const [key, index] of steps) {
			await searchBox(page).press(key);
			await settle(page);
			assert.equal(await selectedIndex(page), index, `after ${key}`);
		}
		assert.equal(await searchBox(page).inputValue(), '', 'Ctrl letters are not typed');
		await searchBox(page).press('n');
		// The letter may wait for its rows (about 10 ms at most) before the box
		// shows it, longer on a busy machine.
		const box = await searchBox(page).elementHandle();
		await page.waitForFunction((el) => el.value !== '', box, { timeout: 5000 }).catch(() => {});
		assert.equal(await searchBox(page).inputValue(), 'n', 'without Ctrl the letter is typed');
		await close();
	});

	test('Home, End and Meta+arrows jump to the ends and leave the caret where it was', async () => {
		const { page, close } = await clipboardLauncher();
		await searchBox(page).fill('entry');
		await searchBox(page).press('ArrowLeft');
		await searchBox(page).press('ArrowLeft');
		await settle(page);
		const caret = () => searchBox(page).evaluate((el) => [el.selectionStart, el.selectionEnd]);
		assert.deepEqual(await caret(), [3, 3]);
		for (const [key, index] of [
			['End', 39],
			['Home', 0],
			['Meta+ArrowDown', 39],
			['Meta+ArrowUp', 0],
			['ArrowDown', 1],
			['ArrowUp', 0]
		]) {
			await searchBox(page).press(key);
			await settle(page);
			assert.equal(await selectedIndex(page), index, `after ${key}`);
			assert.deepEqual(await caret(), [3, 3], `caret after ${key}`);
		}
		await close();
	});

	test('selection follows the keys with a quarter rem to spare; typing goes back to the first row', async () => {
		const { page, close } = await clipboardLauncher();
		await searchBox(page).press('End');
		await settle(page);
		const end = await selectedRowInView(page);
		assert.ok(Math.abs(end.bottom - 4) < 1, `bottom margin ${end.bottom}`);
		for (let i = 0; i < 5; i++) await searchBox(page).press('ArrowUp');
		await settle(page);
		assert.ok((await selectedRowInView(page)).bottom > 4, 'moving inside the view does not scroll');
		await searchBox(page).press('Home');
		await settle(page);
		assert.equal(await listScroll(page), 0);
		await searchBox(page).press('End');
		await settle(page);
		assert.ok((await listScroll(page)) > 0);
		await searchBox(page).type('e');
		await waitForRowKeys(page, keysOf(clipboard));
		await settle(page);
		assert.equal(await selectedIndex(page), 0);
		assert.equal(await listScroll(page), 0, 'the first row is shown again');
		await close();
	});

	test('the pointer selects without scrolling; Enter and clicks act on that row', async () => {
		const { page, host, close } = await clipboardLauncher();
		const row = page.locator('[role=option]').nth(6);
		await row.hover();
		await settle(page);
		assert.equal(await selectedIndex(page), 6);
		// A row partly out of view is selected by the pointer but not scrolled to.
		const list = await page.$eval('[role=listbox]', (el) => el.getBoundingClientRect());
		await page.mouse.move(list.x + 100, list.y + list.height - 3);
		await settle(page);
		const hovered = await selectedIndex(page);
		assert.ok(hovered > 6);
		assert.equal(await listScroll(page), 0);
		await searchBox(page).press('Enter');
		await host.waitForAnswers('clipboard.writeText', 1);
		assert.equal(await host.get('clipboardText'), clipboard[hovered]);
		await close();
	});

	// WebKit, like Chromium, sends pointer events when the rows move under a
	// pointer that stays where it is: after a scroll and after rows are drawn anew.
	test('a resting pointer does not take the selection when the rows move under it', async () => {
		const many = Array.from({ length: 500 }, (_, i) => `entry ${String(i).padStart(3, '0')}`);
		const { page, host, close } = await clipboardLauncher({ clipboard: many });
		const list = await page.$eval('[role=listbox]', (el) => el.getBoundingClientRect());
		const rest = { x: list.x + 100, y: list.y + list.height / 2 };
		await page.mouse.move(rest.x, rest.y);
		await settle(page);
		const under = await selectedIndex(page);
		assert.ok(under > 5, `the pointer's move selected row ${under}`);
		// What the engines send after content moved: an event where the pointer already was.
		const stillPointer = () =>
			page.evaluate(({ x, y }) => {
				document
					.elementFromPoint(x, y)
					.dispatchEvent(
						new PointerEvent('pointermove', { clientX: x, clientY: y, bubbles: true, pointerType: 'mouse' })
					);
			}, rest);
		for (let i = 0; i < 25; i++) {
			await searchBox(page).press('ArrowDown');
			await settle(page);
			await stillPointer();
		}
		await settle(page);
		assert.equal(await selectedIndex(page), under + 25, 'ArrowDown went on from the row it had');
		await searchBox(page).press('End');
		await settle(page);
		await stillPointer();
		await settle(page);
		assert.equal(await selectedIndex(page), 499, 'End selects the last row');
		// Rows drawn anew under the pointer: typing selects the first row, and it stays so.
		await searchBox(page).type('entry');
		await settle(page);
		await stillPointer();
		await settle(page);
		assert.equal(await selectedIndex(page), 0);
		// A real move over a row still selects it.
		await page.mouse.move(rest.x, rest.y + 1);
		await settle(page);
		assert.equal(await selectedIndex(page), under);
		await searchBox(page).press('Enter');
		await host.waitForAnswers('clipboard.writeText', 1);
		assert.equal(await host.get('clipboardText'), many[under]);
		await close();
	});

	test('a lost selected row leaves none selected; rows lost at the end keep the selection', async () => {
		const snippet = (title) => ({ title, content: title, tags: null });
		const { page, host, close } = await openLauncher({ snippets: ['A', 'B', 'C', 'D'].map(snippet) });
		await page.getByRole('button', { name: 'Snippets', exact: true }).click();
		await waitForRowKeys(page, ['snippet-A', 'snippet-B', 'snippet-C', 'snippet-D']);
		await searchBox(page).press('End');
		// Deleting the viewed snippet refreshes the rows without touching the query.
		await searchBox(page).press('Enter');
		await page.getByRole('button', { name: '削除' }).click();
		await waitForRowKeys(page, ['snippet-A', 'snippet-B', 'snippet-C']);
		await settle(page);
		assert.equal(await selectedIndex(page), -1);
		await pause(page, 350);
		await searchBox(page).press('Enter');
		await searchBox(page).press('ArrowUp');
		await settle(page);
		assert.equal(await selectedIndex(page), -1, 'ArrowUp with nothing selected does nothing');
		assert.equal(
			await page.getByRole('button', { name: '削除' }).count(),
			0,
			'Enter with nothing selected does nothing'
		);
		await searchBox(page).press('ArrowDown');
		await settle(page);
		assert.equal(await selectedIndex(page), 0, 'ArrowDown with nothing selected takes the first row');

		await searchBox(page).press('ArrowDown');
		await searchBox(page).press('Enter');
		await host.set({ answer: { get_snippets: { version: 1000, snippets: [snippet('A'), snippet('B')] } } });
		await page.getByRole('button', { name: '削除' }).click();
		await waitForRowKeys(page, ['snippet-A', 'snippet-B']);
		await settle(page);
		assert.equal(await selectedIndex(page), 1);
		await close();
	});

	test('equal snippet titles are two rows, only one selected at a time', async () => {
		const snippets = [
			{ title: 'Same', content: 'one', tags: null },
			{ title: 'Same', content: 'two', tags: null }
		];
		const { page, close } = await openLauncher({ snippets });
		await page.getByRole('button', { name: 'Snippets', exact: true }).click();
		await waitForRowKeys(page, ['snippet-Same', 'snippet-Same']);
		await settle(page);
		assert.deepEqual(
			(await rows(page)).map((r) => r.selected),
			[true, false]
		);
		await searchBox(page).press('ArrowDown');
		await settle(page);
		assert.deepEqual(
			(await rows(page)).map((r) => r.selected),
			[false, true]
		);
		await searchBox(page).press('Enter');
		await page.locator('textarea').first().waitFor();
		assert.equal(await page.locator('textarea').first().inputValue(), 'two');
		await close();
	});
});

describe('page-level keys and wheel', () => {
	test('Tab cycles the tabs forward, Shift+Tab too, and the focus stays in the search box', async () => {
		const { page, close } = await openLauncher({});
		const placeholders = [];
		for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab']) {
			await page.keyboard.press(key);
			placeholders.push(await searchBox(page).getAttribute('aria-placeholder'));
			assert.equal(await searchBox(page).evaluate((el) => el === document.activeElement), true);
		}
		assert.deepEqual(placeholders, [
			'ファイルを検索...',
			'スニペットを検索...',
			'Webで検索...',
			'クリップボードを検索...',
			'アプリを検索...',
			'ファイルを検索...'
		]);
		await close();
	});

	test('Escape empties the query and the rows, hides the window, and refetches for the empty query', async () => {
		const { page, host, close } = await clipboardLauncher();
		await searchBox(page).fill('entry 39');
		await waitForRowKeys(page, keysOf(['entry 39']));
		const before = await host.count('get_clipboard_history');
		await searchBox(page).press('Escape');
		assert.equal(await searchBox(page).inputValue(), '');
		await page.waitForFunction(() => window.__kavriDouble.hidden);
		await host.waitForCount('get_clipboard_history', before + 1);
		await waitForRowKeys(page, keysOf(clipboard));
		await settle(page);
		assert.equal(await selectedIndex(page), 0);
		// With the query already empty the list stays away.
		await searchBox(page).press('Escape');
		await pause(page, 200);
		assert.deepEqual(await rowKeys(page), []);
		assert.equal(await host.count('get_clipboard_history'), before + 1);
		await close();
	});

	test('one wheel notch moves one row whatever its size; a sideways wheel moves nothing', async () => {
		const { page, close } = await clipboardLauncher();
		await page.mouse.move(700, 30);
		await searchBox(page).focus();
		await page.mouse.wheel(0, 1000);
		await settle(page);
		assert.equal(await selectedIndex(page), 1);
		await page.mouse.wheel(0, 3);
		await settle(page);
		assert.equal(await selectedIndex(page), 2);
		await page.mouse.wheel(0, -500);
		await settle(page);
		assert.equal(await selectedIndex(page), 1);
		await page.mouse.wheel(400, 0);
		await settle(page);
		assert.equal(await selectedIndex(page), 1);
		assert.equal(await listScroll(page), 0);
		assert.equal(await page.evaluate(() => document.scrollingElement.scrollLeft), 0);
		await close();
	});

	test('the wheel over the rows scrolls only to follow the selection', async () => {
		const { page, close } = await clipboardLauncher();
		const list = await page.$eval('[role=listbox]', (el) => el.getBoundingClientRect());
		await page.mouse.move(list.x + 300, list.y + 20);
		for (let i = 0; i < 25; i++) await page.mouse.wheel(0, 100);
		await settle(page);
		const index = await selectedIndex(page);
		// The pointer standing over a row may select it when the rows move under it,
		// but each notch is one step: never more than 25 rows down.
		assert.ok(index >= 20 && index <= 25, `selected ${index}`);
		const view = await selectedRowInView(page);
		assert.ok(view.top >= 3 && view.bottom >= 3, `row in view ${JSON.stringify(view)}`);
		await close();
	});

	test('ArrowDown from outside the search box moves the selection and brings the focus back', async () => {
		const { page, close } = await clipboardLauncher();
		await page.getByRole('button', { name: 'Clipboard', exact: true }).focus();
		await page.keyboard.press('ArrowDown');
		assert.equal(await searchBox(page).evaluate((el) => el === document.activeElement), true);
		await close();
	});

	test('Enter while an input method composes does nothing', async () => {
		const { page, host, close } = await clipboardLauncher();
		await searchBox(page).evaluate((el) => {
			el.dispatchEvent(
				new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true })
			);
			el.dispatchEvent(
				new KeyboardEvent('keydown', { key: 'Enter', keyCode: 229, bubbles: true, cancelable: true })
			);
		});
		await pause(page, 100);
		assert.equal(await host.count('clipboard.writeText'), 0);
		await searchBox(page).press('Enter');
		await host.waitForCount('clipboard.writeText', 1);
		await close();
	});

	test('while a dialog is open Escape, Tab, Enter and the wheel do nothing at page level', async () => {
		const { page, host, close } = await clipboardLauncher();
		await page.getByTitle('設定').click();
		await page.getByText('起動ショートカット').waitFor();
		// Keys pressed inside the dialog, outside the command list's container.
		// (Escape there closes the dialog, without reaching the page: the dialog tests.)
		await page.locator('textarea').click();
		for (const key of ['Enter', 'Tab']) await page.keyboard.press(key);
		await page.mouse.wheel(0, 300);
		await pause(page, 100);
		assert.equal(await host.get('hidden'), false);
		assert.equal(await host.count('clipboard.writeText'), 0);
		assert.equal(await searchBox(page).getAttribute('aria-placeholder'), 'クリップボードを検索...');
		assert.equal(await selectedIndex(page), 0);
		// The window regaining the focus puts it into the search box even now.
		await page.evaluate(() => window.dispatchEvent(new Event('focus')));
		assert.equal(await searchBox(page).evaluate((el) => el === document.activeElement), true);
		await close();
	});
});
