// The search model in the built page: which host command feeds each tab, how
// the query filters, the delayed file search, the snippet command, stale
// answers and failed searches.

import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
	closeBrowser,
	defaultSettings,
	openLauncher,
	pause,
	rowKeys,
	rows,
	searchBox,
	waitForRowKeys
} from './harness.js';

after(closeBrowser);

const windows = [
	{ id: 11, app_name: 'Firefox', title: 'Mozilla Firefox' },
	{ id: 12, app_name: 'Files', title: 'ホーム' },
	{ id: 13, app_name: 'Gimp', title: 'Image of a leaf' }
];
const snippets = [
	{ title: 'Greeting', content: 'Hello there', tags: ['mail', 'Work'] },
	{ title: 'Address', content: '東京都 千代田区', tags: null },
	{ title: 'Sig', content: 'Regards', tags: [] }
];
const clipboard = ['copied text', 'Another COPY', 'line one\nline two'];
const files = ['/home/u/notes.txt', '/home/u/Documents/report.pdf', '/home/u/abc/'];
const settings = (delay) => ({
	...defaultSettings,
	search_dirs: ['/home/u'],
	theme_mode: 'dark',
	search_debounce_ms: delay
});

async function tab(page, label) {
	await page.getByRole('button', { name: label, exact: true }).click();
}

describe('rows per tab', () => {
	test('empty and blank queries: every window, snippet and clipboard entry; nothing on Files and Web', async () => {
		const { page, host, consoleErrors, close } = await openLauncher({ windows, snippets, clipboard, files });
		const all = {
			Apps: ['app-11', 'app-12', 'app-13'],
			Files: [],
			Snippets: ['snippet-Greeting', 'snippet-Address', 'snippet-Sig'],
			Web: [],
			Clipboard: clipboard.map((t) => `clip-${t}`)
		};
		for (const query of ['', '   ']) {
			await searchBox(page).fill(query);
			for (const [label, keys] of Object.entries(all)) {
				await tab(page, label);
				await waitForRowKeys(page, keys);
			}
		}
		await tab(page, 'Web');
		await pause(page, 700);
		assert.equal(await host.count('search_files'), 0, 'a blank query never searches files');
		assert.equal(await page.locator('[role=listbox]').count(), 0, 'no list at all without rows');
		assert.deepEqual(consoleErrors, []);
		await close();
	});

	test('each tab filters its own answer case-insensitively, spaces included', async () => {
		const { page, close } = await openLauncher({ windows, snippets, clipboard });
		const cases = [
			['Apps', 'FI', ['app-11', 'app-12']],
			['Apps', 'GIMP', ['app-13']],
			['Apps', 'f', ['app-11', 'app-12', 'app-13']],
			['Apps', 'ホー', ['app-12']],
			['Apps', ' firefox', ['app-11']],
			// No title holds " files"; the looser match finds the word alone.
			['Apps', ' files', ['app-12']],
			['Snippets', 'WORK', ['snippet-Greeting']],
			['Snippets', 'there', ['snippet-Greeting']],
			['Snippets', '千代田', ['snippet-Address']],
			['Snippets', 'null', []],
			['Clipboard', 'copy', ['clip-Another COPY']],
			['Clipboard', 'ine t', ['clip-line one\nline two']],
			['Web', '  東京 天気 ', ['web-  東京 天気 ']]
		];
		for (const [label, query, keys] of cases) {
			await tab(page, label);
			await searchBox(page).fill(query);
			await waitForRowKeys(page, keys);
		}
		await close();
	});

	test('rows show the texts of their kind', async () => {
		const { page, close } = await openLauncher({
			windows,
			snippets,
			clipboard,
			files,
			settings: settings(0)
		});
		await waitForRowKeys(page, ['app-11', 'app-12', 'app-13']);
		assert.deepEqual(
			(await rows(page)).map((r) => r.text),
			['Mozilla Firefox Firefox', 'ホーム Files', 'Image of a leaf Gimp']
		);
		await tab(page, 'Snippets');
		await waitForRowKeys(page, ['snippet-Greeting', 'snippet-Address', 'snippet-Sig']);
		assert.equal((await rows(page))[0].text, 'Greeting Snippet');
		await tab(page, 'Clipboard');
		await waitForRowKeys(
			page,
			clipboard.map((t) => `clip-${t}`)
		);
		assert.equal((await rows(page))[2].text, 'line one line two Clipboard 📋 スニペットへ追加');
		await tab(page, 'Web');
		await searchBox(page).fill(' q ');
		await waitForRowKeys(page, ['web- q ']);
		assert.equal((await rows(page))[0].text, '" q " をWebで検索');
		await tab(page, 'Files');
		await searchBox(page).fill('t');
		await waitForRowKeys(page, ['file-/home/u/notes.txt', 'file-/home/u/Documents/report.pdf']);
		assert.equal((await rows(page))[0].text, 'notes.txt /home/u/notes.txt');
		await searchBox(page).fill('abc');
		await waitForRowKeys(page, ['file-/home/u/abc/']);
		assert.equal(
			(await rows(page))[0].text,
			'/home/u/abc/ /home/u/abc/',
			'a path ending in a separator is its own name'
		);
		await close();
	});

	test('Apps asks the host on every keystroke, Web never', async () => {
		const { page, host, close } = await openLauncher({ windows });
		await waitForRowKeys(page, ['app-11', 'app-12', 'app-13']);
		await searchBox(page).pressSequentially('fir');
		await waitForRowKeys(page, ['app-11']);
		assert.equal(await host.count('app_get_open_windows'), 4);
		await tab(page, 'Web');
		await searchBox(page).pressSequentially('xy');
		await waitForRowKeys(page, ['web-firxy']);
		assert.equal(await host.count('app_get_open_windows'), 4);
		await close();
	});
});

describe('the clipboard history', () => {
	test('its texts cross again only after it changed; a new copy shows at the next keystroke', async () => {
		// Kept short enough that the rows' marks still hold whole keys.
		const texts = Array.from(
			{ length: 20 },
			(_, i) => `copy ${String(i).padStart(2, '0')} ${'lorem ipsum '.repeat(80)}`
		);
		const all = texts.length * 960;
		const { page, host, consoleErrors, close } = await openLauncher({ clipboard: texts });
		const keysOf = (list) => list.map((t) => `clip-${t}`);
		let asked = 0;
		// Types the query and gives the size of the answer it brought.
		const type = async (query, keys) => {
			await searchBox(page).fill(query);
			await host.waitForAnswers('get_clipboard_history', ++asked);
			await waitForRowKeys(page, keys);
			const answers = (await host.get('answers')).filter((a) => a.name === 'get_clipboard_history');
			return answers[asked - 1].size;
		};
		await tab(page, 'Clipboard');
		await host.waitForAnswers('get_clipboard_history', ++asked);
		await waitForRowKeys(page, keysOf(texts));
		assert.ok((await host.get('answers')).find((a) => a.name === 'get_clipboard_history').size > all);
		for (const query of ['c', 'co', 'copy 1', 'LOREM'])
			assert.ok(
				(await type(query, keysOf(texts.filter((t) => t.includes(query.toLowerCase()))))) < 100,
				query
			);
		await host.set({ clipboard: ['new copy', ...texts] });
		assert.ok((await type('new', ['clip-new copy'])) > all, 'a change brings the texts again');
		assert.ok((await type('', keysOf(['new copy', ...texts]))) < 100);
		assert.deepEqual(consoleErrors, []);
		await close();
	});
});

describe('the delayed file search', () => {
	test('typing abc asks once, with abc, one delay after the last letter', async () => {
		const { page, host, close } = await openLauncher({ files: ['/x/abc.txt'], settings: settings(300) });
		await host.waitForCount('get_settings', 1);
		await tab(page, 'Files');
		await page.evaluate(() => {
			document.addEventListener('input', () => (window.__lastInput = performance.now()), true);
		});
		await searchBox(page).pressSequentially('abc', { delay: 80 });
		await waitForRowKeys(page, ['file-/x/abc.txt']);
		const calls = await host.calls('search_files');
		assert.deepEqual(
			calls.map((c) => c.args),
			[{ query: 'abc' }]
		);
		const lastInput = await page.evaluate(() => window.__lastInput);
		assert.ok(calls[0].at - lastInput >= 295, `searched ${calls[0].at - lastInput} ms after the last letter`);
		await close();
	});

	test('while the search waits, the rows of the tab just left stay', async () => {
		const { page, host, close } = await openLauncher({ windows, files, settings: settings(400) });
		await host.waitForCount('get_settings', 1);
		await searchBox(page).fill('fi');
		await waitForRowKeys(page, ['app-11', 'app-12']);
		await tab(page, 'Files');
		await pause(page, 200);
		assert.deepEqual(await rowKeys(page), ['app-11', 'app-12']);
		assert.equal(await host.count('search_files'), 0);
		await host.waitForCount('search_files', 1);
		await waitForRowKeys(page, []);
		await close();
	});

	test('leaving the tab or erasing the query before the delay cancels the search', async () => {
		const { page, host, close } = await openLauncher({ snippets, files, settings: settings(250) });
		await host.waitForCount('get_settings', 1);
		await tab(page, 'Files');
		await searchBox(page).fill('n');
		await tab(page, 'Snippets');
		await waitForRowKeys(page, ['snippet-Greeting']);
		await tab(page, 'Files');
		await searchBox(page).fill('');
		await waitForRowKeys(page, []);
		await pause(page, 500);
		assert.equal(await host.count('search_files'), 0);
		assert.deepEqual(await rowKeys(page), []);
		await close();
	});

	test('an emptied delay field searches without waiting; a changed delay restarts the wait', async () => {
		const { page, host, close } = await openLauncher({ files, settings: settings(null) });
		await host.waitForCount('get_settings', 1);
		await tab(page, 'Files');
		await page.evaluate(() =>
			document.addEventListener('input', () => (window.__lastInput = performance.now()), true)
		);
		await searchBox(page).fill('notes');
		await waitForRowKeys(page, ['file-/home/u/notes.txt']);
		const [call] = await host.calls('search_files');
		const lastInput = await page.evaluate(() => window.__lastInput);
		assert.ok(call.at - lastInput < 100, `searched ${call.at - lastInput} ms after typing`);

		// The settings dialog's delay field edits the page settings in place.
		await page.getByTitle('設定').click();
		await page.locator('input[type=number]').fill('300');
		await host.waitForCount('search_files', 2);
		const second = (await host.calls('search_files'))[1];
		assert.deepEqual(second.args, { query: 'notes' });
		await close();
	});
});

describe('the snippet command', () => {
	for (const label of ['Apps', 'Snippets', 'Web', 'Clipboard']) {
		test(`"> snippet" on ${label} opens the new-snippet dialog and empties the query`, async () => {
			const { page, close } = await openLauncher({ windows, snippets, clipboard });
			await tab(page, label);
			await searchBox(page).fill('> snippet and the rest');
			await page.getByText('新しいスニペット').waitFor();
			assert.equal(await searchBox(page).inputValue(), '');
			assert.equal(await page.getByPlaceholder('タイトル').inputValue(), '', 'the text after it is dropped');
			assert.equal(await page.getByPlaceholder('スニペット内容').inputValue(), '');
			await close();
		});
	}

	test('without the space, with a capital S, or on Files it is an ordinary query', async () => {
		const { page, host, close } = await openLauncher({ windows, settings: settings(0) });
		for (const query of ['>snippet', '> Snippet']) {
			await searchBox(page).fill(query);
			await waitForRowKeys(page, []);
			assert.equal(await searchBox(page).inputValue(), query);
		}
		await searchBox(page).fill('');
		await tab(page, 'Files');
		await searchBox(page).fill('> snippet');
		await host.waitForCount('search_files', 1);
		assert.deepEqual(
			(await host.calls('search_files')).map((c) => c.args),
			[{ query: '> snippet' }]
		);
		assert.equal(await page.getByText('新しいスニペット').count(), 0);
		await close();
	});
});

// The window being hidden and shown, as the web view tells the page: the
// document's visibility changes.
function setShown(page, shown) {
	return page.evaluate((visible) => {
		Object.defineProperty(document, 'visibilityState', {
			value: visible ? 'visible' : 'hidden',
			configurable: true
		});
		document.dispatchEvent(new Event('visibilitychange'));
	}, shown);
}

describe('showing the launcher', () => {
	const more = [...windows, { id: 14, app_name: 'xterm', title: 'opened while hidden' }];
	for (const [label, query, before, change, after] of [
		['Apps', '', ['app-11', 'app-12', 'app-13'], { windows: more.slice(1) }, ['app-12', 'app-13', 'app-14']],
		[
			'Apps',
			'i',
			['app-11', 'app-12', 'app-13'],
			{ windows: more },
			['app-11', 'app-12', 'app-13', 'app-14']
		],
		[
			'Snippets',
			'e',
			['snippet-Greeting', 'snippet-Address', 'snippet-Sig'],
			{ snippets: snippets.slice(2) },
			['snippet-Sig']
		],
		[
			'Clipboard',
			'',
			clipboard.map((t) => `clip-${t}`),
			{ clipboard: ['new copy', ...clipboard] },
			['new copy', ...clipboard].map((t) => `clip-${t}`)
		],
		// The typing delay (3 s here) does not hold the search back: nobody is typing.
		['Files', 'o', files.map((f) => `file-${f}`), { files: ['/home/u/todo.md'] }, ['file-/home/u/todo.md']]
	]) {
		test(`${label} with ${JSON.stringify(query)}: rows fetched again once when the window is shown`, async () => {
			const delay = label === 'Files' ? 3000 : 0;
			const { page, host, close } = await openLauncher({
				windows,
				snippets,
				clipboard,
				files,
				settings: settings(delay)
			});
			await host.waitForAnswers('get_settings', 1);
			await tab(page, label);
			await searchBox(page).fill(query);
			await waitForRowKeys(page, before, 10000);
			await setShown(page, false);
			await host.set(change);
			await pause(page, 100);
			assert.deepEqual(await rowKeys(page), before, 'hiding fetches nothing');
			// Besides the rows, each showing asks which tab the host wants shown.
			const fetches = async () => (await host.calls()).filter((c) => c.name !== 'take_requested_tab').length;
			const asked = await fetches();
			await setShown(page, true);
			await waitForRowKeys(page, after, delay ? delay - 1000 : 5000);
			await pause(page, 100);
			// The Apps tab asks for the open windows and for the installed
			// applications; the Files tab for the files, then their icons.
			const perShowing = label === 'Apps' || label === 'Files' ? 2 : 1;
			assert.equal(await fetches(), asked + perShowing, 'one fetch per listing per showing');
			assert.equal(await host.count('take_requested_tab'), 1);
			await close();
		});
	}

	test('rows that Escape took away are back before the next showing, which draws no empty list', async () => {
		const { page, host, close } = await openLauncher({ windows, snippets, clipboard });
		await tab(page, 'Clipboard');
		const all = clipboard.map((t) => `clip-${t}`);
		await waitForRowKeys(page, all);
		const before = await host.count('get_clipboard_history');
		// Escape with the query already empty: the rows go, the window hides.
		await searchBox(page).press('Escape');
		await page.waitForFunction(() => window.__kavriDouble.hidden);
		assert.deepEqual(await rowKeys(page), []);
		await setShown(page, false);
		await waitForRowKeys(page, all);
		assert.equal(await host.count('get_clipboard_history'), before + 1, 'one fetch while hidden');
		// The showing's own refresh is slow: the rows stay until it comes.
		await host.set({ delay: { get_clipboard_history: 300 }, clipboard: ['new copy', ...clipboard] });
		await page.evaluate(() => {
			window.__emptyLists = 0;
			new MutationObserver(() => {
				if (!document.querySelector('[role=listbox] [role=option]')) window.__emptyLists++;
			}).observe(document.body, { subtree: true, childList: true });
		});
		await setShown(page, true);
		await waitForRowKeys(
			page,
			['new copy', ...clipboard].map((t) => `clip-${t}`)
		);
		assert.equal(await page.evaluate(() => window.__emptyLists), 0, 'the list was never empty');
		assert.equal(
			await page.$eval('[role=option][data-selected]', (el) => el.getAttribute('aria-posinset')),
			'1'
		);
		await close();
	});

	test('the rows Escape takes away stay drawn, selected as they were, until the hide is answered', async () => {
		const { page, host, close } = await openLauncher({ windows, snippets, clipboard });
		await tab(page, 'Clipboard');
		const all = clipboard.map((t) => `clip-${t}`);
		await waitForRowKeys(page, all);
		await searchBox(page).press('ArrowDown');
		await host.set({ delay: { 'window.hide': 300 } });
		await searchBox(page).press('Escape');
		assert.equal(await searchBox(page).inputValue(), '');
		await pause(page, 100);
		assert.deepEqual(await rowKeys(page), all, 'drawn while the window goes');
		assert.equal(
			await page.$eval('[role=option][data-selected]', (el) => el.getAttribute('aria-posinset')),
			'2'
		);
		await page.waitForFunction(() => window.__kavriDouble.hidden);
		await waitForRowKeys(page, []);
		await close();
	});

	test('a tab the host asks for is shown once, at the next showing', async () => {
		const { page, host, close } = await openLauncher({ windows, snippets });
		await waitForRowKeys(page, ['app-11', 'app-12', 'app-13']);
		await setShown(page, false);
		await host.set({ requestedTab: 'snippets' });
		await setShown(page, true);
		await waitForRowKeys(page, ['snippet-Greeting', 'snippet-Address', 'snippet-Sig']);
		assert.equal(await searchBox(page).getAttribute('aria-placeholder'), 'スニペットを検索...');
		await tab(page, 'Web');
		await setShown(page, false);
		await setShown(page, true);
		await host.waitForAnswers('take_requested_tab', 2);
		await pause(page, 100);
		assert.equal(await searchBox(page).getAttribute('aria-placeholder'), 'Webで検索...');
		await close();
	});
});

describe('stale answers', () => {
	test('a late answer for a tab just left does not replace the newer rows', async () => {
		const { page, close } = await openLauncher({ windows, delay: { app_get_open_windows: [0, 400] } });
		await waitForRowKeys(page, ['app-11', 'app-12', 'app-13']);
		await searchBox(page).fill('fi');
		await tab(page, 'Web');
		await waitForRowKeys(page, ['web-fi']);
		await page.waitForFunction(
			() => window.__kavriDouble.answers.filter((a) => a.name === 'app_get_open_windows').length === 2
		);
		await pause(page, 50);
		assert.deepEqual(await rowKeys(page), ['web-fi']);
		await close();
	});

	test('an older answer arriving after a newer one is dropped', async () => {
		const { page, close } = await openLauncher({ windows, delay: { app_get_open_windows: [0, 400, 0] } });
		await waitForRowKeys(page, ['app-11', 'app-12', 'app-13']);
		await searchBox(page).pressSequentially('f');
		await searchBox(page).pressSequentially('i');
		await waitForRowKeys(page, ['app-11', 'app-12']);
		await pause(page, 600);
		assert.deepEqual(
			await rowKeys(page),
			['app-11', 'app-12'],
			"the answer for 'f' would add the Gimp window"
		);
		await close();
	});

	test('Escape with an empty query keeps the list empty even when an answer was on its way', async () => {
		const { page, host, close } = await openLauncher({ windows, delay: { app_get_open_windows: [300] } });
		await host.waitForCount('app_get_open_windows', 1);
		await searchBox(page).press('Escape');
		await pause(page, 500);
		assert.deepEqual(await rowKeys(page), []);
		assert.equal(await host.get('hidden'), true);
		await close();
	});
});

describe('failures', () => {
	test('a failed host call shows no rows and logs nothing', async () => {
		const { page, consoleErrors, close } = await openLauncher({
			windows,
			snippets,
			fail: { app_get_open_windows: 'enumeration failed', get_snippets: 'unreadable' }
		});
		await pause(page, 200);
		assert.deepEqual(await rowKeys(page), []);
		await tab(page, 'Snippets');
		await pause(page, 200);
		assert.deepEqual(await rowKeys(page), []);
		assert.deepEqual(consoleErrors, []);
		await close();
	});

	test('an answer of an unexpected shape logs "Search failed:" and keeps the previous rows', async () => {
		const { page, host, consoleErrors, close } = await openLauncher({ clipboard });
		await tab(page, 'Clipboard');
		await waitForRowKeys(
			page,
			clipboard.map((t) => `clip-${t}`)
		);
		await host.set({ answer: { get_clipboard_history: [{ value: 'no text field' }] } });
		await searchBox(page).fill('copied');
		await page.waitForFunction(() => window.__kavriDouble.count('get_clipboard_history') === 2);
		await pause(page, 100);
		assert.deepEqual(
			await rowKeys(page),
			clipboard.map((t) => `clip-${t}`)
		);
		assert.equal(consoleErrors.length, 1);
		assert.equal(consoleErrors[0].args[0], 'Search failed:');
		assert.equal(consoleErrors[0].args.length, 2);
		await close();
	});
});
