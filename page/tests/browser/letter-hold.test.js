// The search box holds a typed letter back until the rows for it are there,
// for a few milliseconds at most, so that the box's text and its rows change
// in one task; whatever the host does, no letter is lost or reordered, and
// composition, deletion, the Files tab and undo behave as in any text box.

import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, openLauncher, rowKeys, searchBox, settle, waitForRowKeys } from './harness.js';

after(closeBrowser);

// Gimp's texts hold no 'o' after an 'm', so that 'mo' finds Firefox alone,
// gapped matches included.
const windows = [
	{ id: 11, app_name: 'Firefox', title: 'Mozilla Firefox' },
	{ id: 12, app_name: 'Files', title: 'ホーム' },
	{ id: 13, app_name: 'Gimp', title: 'A leaf in the wind' }
];
const snippets = [
	{ title: 'Greeting', content: 'Hello there', tags: ['mail'] },
	{ title: 'Address', content: '東京都', tags: null },
	{ title: 'Sig', content: 'Regards', tags: [] }
];
const clipboard = ['make tea', 'mop the floor', 'buy rice'];

// The rows each query brings on each tab, by key.
const tabs = [
	{
		label: 'Apps',
		command: 'app_get_open_windows',
		typed: 'mo',
		rows: { '': ['app-11', 'app-12', 'app-13'], m: ['app-11', 'app-13'], mo: ['app-11'] }
	},
	{
		label: 'Snippets',
		command: 'get_snippets',
		typed: 'gr',
		rows: {
			'': ['snippet-Greeting', 'snippet-Address', 'snippet-Sig'],
			g: ['snippet-Greeting', 'snippet-Sig'],
			gr: ['snippet-Greeting']
		}
	},
	{
		label: 'Clipboard',
		command: 'get_clipboard_history',
		typed: 'mo',
		rows: {
			'': clipboard.map((t) => `clip-${t}`),
			m: ['clip-make tea', 'clip-mop the floor'],
			mo: ['clip-mop the floor']
		}
	}
];

async function onTab(label, state = {}) {
	const launcher = await openLauncher({ windows, snippets, clipboard, ...state });
	const { page } = launcher;
	if (label !== 'Apps') await page.getByRole('button', { name: label, exact: true }).click();
	await searchBox(page).focus();
	return launcher;
}

// For every change of the box's text: the text, and the rows once the task
// that changed it is over (a timer set then runs after that task).
async function recordTasks(page) {
	await page.evaluate(() => {
		window.__boxTasks = [];
		const box = document.querySelector('input[aria-placeholder$="検索..."]');
		box.addEventListener('input', () => {
			const value = box.value;
			// Only the answers of the window list, which the tests delay; the
			// Apps tab's installed applications come undelayed beside it.
			const answered = window.__kavriDouble.answers.filter((a) => a.name === 'app_get_open_windows').length;
			setTimeout(() => {
				const keys = [...document.querySelectorAll('[role=listbox] [role=option]')].map((el) =>
					el.getAttribute('data-value')
				);
				window.__boxTasks.push({ value, keys, answeredBefore: answered });
			}, 0);
		});
	});
}

const boxTasks = (page) => page.evaluate(() => window.__boxTasks);
const boxValue = (page) => searchBox(page).inputValue();

describe('letter hold', () => {
	for (const t of tabs) {
		test(`${t.label}: each letter and its rows change in the same task`, async () => {
			const { page, host, consoleErrors, close } = await onTab(t.label);
			await waitForRowKeys(page, t.rows['']);
			// An answer that takes a few milliseconds, as the real host's does.
			await host.set({ delay: { [t.command]: 4 } });
			await recordTasks(page);
			for (let i = 1; i <= t.typed.length; i++) {
				const prefix = t.typed.slice(0, i);
				await page.keyboard.type(t.typed[i - 1]);
				await page.waitForFunction(
					(want) => document.querySelector('input[aria-placeholder$="検索..."]').value === want,
					prefix
				);
				await waitForRowKeys(page, t.rows[prefix]);
			}
			await waitForRowKeys(page, t.rows[t.typed]);
			await settle(page);
			const tasks = await boxTasks(page);
			assert.deepEqual(
				tasks.map((x) => x.value),
				[...t.typed].map((_, i) => t.typed.slice(0, i + 1))
			);
			for (const task of tasks) assert.deepEqual(task.keys, t.rows[task.value], `rows with ${task.value}`);
			assert.deepEqual(consoleErrors, []);
			await close();
		});
	}

	test('a host that answers late: the letter shows at once and the rows follow', async () => {
		const { page, host, close } = await onTab('Apps');
		await waitForRowKeys(page, tabs[0].rows['']);
		await host.set({ delay: { app_get_open_windows: 400 } });
		await recordTasks(page);
		const answered = (await host.get('answers')).filter((a) => a.name === 'app_get_open_windows').length;
		await page.keyboard.type('m');
		await page.waitForFunction(() => window.__boxTasks.length === 1);
		const [task] = await boxTasks(page);
		assert.equal(task.value, 'm');
		assert.equal(task.answeredBefore, answered, 'the letter did not wait for the late answer');
		assert.deepEqual(task.keys, tabs[0].rows[''], 'the old rows stay until the answer');
		await waitForRowKeys(page, tabs[0].rows.m);
		assert.equal(await host.count('app_get_open_windows'), 2, 'one call for the letter, no second one');
		await close();
	});

	test('a host that fails: no letter is lost', async () => {
		const { page, host, consoleErrors, close } = await onTab('Snippets');
		await waitForRowKeys(page, tabs[1].rows['']);
		await host.set({ fail: { get_snippets: 'unreadable' } });
		await page.keyboard.type('greet');
		await page.waitForFunction(
			() => document.querySelector('input[aria-placeholder$="検索..."]').value === 'greet'
		);
		await waitForRowKeys(page, []);
		assert.deepEqual(consoleErrors, []);
		await close();
	});

	test('answers out of order and keys faster than answers: order kept, the newest rows stay', async () => {
		const { page, host, close } = await onTab('Clipboard');
		await waitForRowKeys(page, tabs[2].rows['']);
		// The first letter's answer comes last of all.
		await host.set({ delay: { get_clipboard_history: [300, 2, 1, 3, 0, 2, 1, 0, 2, 1] } });
		await page.keyboard.type('mop the f');
		await page.waitForFunction(
			() => document.querySelector('input[aria-placeholder$="検索..."]').value === 'mop the f'
		);
		await waitForRowKeys(page, ['clip-mop the floor']);
		await page.waitForTimeout(400); // the late answer for "m" has come by now
		assert.deepEqual(await rowKeys(page), ['clip-mop the floor']);
		assert.equal(await boxValue(page), 'mop the f');
		await close();
	});

	test('the caret and the selection are kept, and undo takes typing back', async () => {
		const { page, host, close } = await onTab('Apps');
		await host.set({ delay: { app_get_open_windows: 3 } });
		await page.keyboard.type('mzo');
		await page.waitForFunction(
			() => document.querySelector('input[aria-placeholder$="検索..."]').value === 'mzo'
		);
		await page.keyboard.press('ArrowLeft');
		await page.keyboard.press('Shift+ArrowLeft'); // selects the z
		await page.keyboard.type('Z');
		await page.waitForFunction(
			() => document.querySelector('input[aria-placeholder$="検索..."]').value === 'mZo'
		);
		const caret = await searchBox(page).evaluate((el) => [el.selectionStart, el.selectionEnd]);
		assert.deepEqual(caret, [2, 2]);
		await page.keyboard.press('Control+z');
		const undone = await boxValue(page);
		assert.notEqual(undone, 'mZo', 'undo took the last typing back');
		assert.ok(['mzo', 'mo', 'm', ''].includes(undone), undone);
		await close();
	});

	const untouched = [
		[
			'composition',
			'Apps',
			async (page) => {
				const cdp = await page.context().newCDPSession(page);
				await cdp.send('Input.imeSetComposition', { text: 'か', selectionStart: 1, selectionEnd: 1 });
			},
			'か'
		],
		['the Files tab', 'Files', (page) => page.keyboard.type('r'), 'r'],
		['deletion', 'Apps', (page) => page.keyboard.press('Backspace'), 'mo']
	];
	for (const [name, label, act, expected] of untouched) {
		test(`${name} goes into the box at once, never held`, async () => {
			const { page, host, close } = await onTab(label);
			if (name === 'deletion')
				await searchBox(page).evaluate((el) => {
					el.value = 'mop';
				});
			// Answers so late that a held letter would still be waiting.
			await host.set({
				delay: { app_get_open_windows: 2000, get_snippets: 2000, search_files: 2000 }
			});
			await act(page);
			assert.equal(await boxValue(page), expected);
			await close();
		});
	}
});
