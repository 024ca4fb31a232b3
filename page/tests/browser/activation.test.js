// What activating each kind of row does, the activation guard, and the two
// row buttons.

import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
	closeBrowser,
	defaultSettings,
	openLauncher,
	pause,
	searchBox,
	settle,
	waitForRowKeys
} from './harness.js';

after(closeBrowser);

const windows = [
	{ id: 7, app_name: 'Firefox', title: 'Mozilla Firefox' },
	{ id: 4294967295, app_name: 'xterm', title: 'bash' }
];
const files = ['/home/u/notes.txt', 'C:\\Users\\u/mixed\\dir/report.pdf', 'bare.txt'];
const noDelay = { ...defaultSettings, theme_mode: 'dark', search_debounce_ms: 0 };

async function tab(page, label) {
	await page.getByRole('button', { name: label, exact: true }).click();
}

async function filesLauncher(state = {}) {
	const opened = await openLauncher({ files, settings: noDelay, ...state });
	await opened.host.waitForCount('get_settings', 1);
	await tab(opened.page, 'Files');
	await searchBox(opened.page).fill('.');
	await waitForRowKeys(
		opened.page,
		files.map((p) => `file-${p}`)
	);
	await settle(opened.page);
	return opened;
}

const invokes = async (host, name) => (await host.calls(name)).map((c) => c.args);

describe('activation by kind', () => {
	test('Enter on an app row focuses that window exactly once and keeps the launcher shown', async () => {
		const { page, host, close } = await openLauncher({ windows });
		await waitForRowKeys(page, ['app-7', 'app-4294967295']);
		await searchBox(page).press('ArrowDown');
		await searchBox(page).press('Enter');
		await host.waitForCount('focus_window', 1);
		await pause(page, 350);
		assert.deepEqual(await invokes(host, 'focus_window'), [{ id: 4294967295, appName: 'xterm' }]);
		assert.equal(await host.count('window.hide'), 0);
		await close();
	});

	test('a double click on a file row opens it exactly once', async () => {
		const { page, host, close } = await filesLauncher();
		await page.locator('[role=option]').first().dblclick();
		await pause(page, 400);
		assert.deepEqual(await invokes(host, 'open_target'), [{ path: '/home/u/notes.txt' }]);
		assert.equal(await host.count('window.hide'), 0);
		await close();
	});

	test('two Enters 100 ms apart open the file once; after the hold a third opens it again', async () => {
		const { page, host, close } = await filesLauncher();
		await searchBox(page).press('Enter');
		await pause(page, 100);
		await searchBox(page).press('Enter');
		await pause(page, 450);
		assert.equal(await host.count('open_target'), 1);
		await searchBox(page).press('Enter');
		await host.waitForCount('open_target', 2);
		await close();
	});

	test('the hold counts from the end of a slow activation', async () => {
		const { page, host, close } = await filesLauncher({ delay: { open_target: 1000 } });
		// When each Enter reached the page, so that what is asserted does not
		// hang on how fast a loaded machine delivers the presses.
		await page.evaluate(() => {
			window.__enters = [];
			window.addEventListener(
				'keydown',
				(e) => e.key === 'Enter' && window.__enters.push(performance.now()),
				true
			);
		});
		await searchBox(page).press('Enter');
		await pause(page, 400);
		await searchBox(page).press('Enter');
		await host.waitForAnswers('open_target', 1);
		await searchBox(page).press('Enter');
		const answered = await page.evaluate(
			() => window.__kavriDouble.answers.find((a) => a.name === 'open_target').at
		);
		await page.waitForFunction((t) => performance.now() > t + 350, answered);
		await searchBox(page).press('Enter');
		await host.waitForCount('open_target', 2);
		await pause(page, 100);

		const enters = await page.evaluate(() => window.__enters);
		const calls = (await host.calls('open_target')).map((c) => c.at);
		assert.ok(enters[1] < answered, 'the second Enter came while the first activation ran');
		assert.ok(enters[2] >= answered && enters[2] < answered + 250, 'the third Enter came within the hold');
		assert.equal(calls.length, 2, 'requests while it runs and within 300 ms after are dropped');
		assert.ok(calls[1] >= answered + 300, 'the next activation came only after the hold');
		await close();
	});

	test('a web row opens the UTF-8 encoded query as typed, then hides the window', async () => {
		const { page, host, close } = await openLauncher({ delay: { open_target: 200 } });
		await tab(page, 'Web');
		await searchBox(page).fill(' 東京 天気 a&b ');
		await waitForRowKeys(page, ['web- 東京 天気 a&b ']);
		await searchBox(page).press('Enter');
		await page.waitForFunction(() => window.__kavriDouble.hidden);
		const [open] = await host.calls('open_target');
		assert.equal(
			open.args.path,
			'https://www.google.com/search?q=%20%E6%9D%B1%E4%BA%AC%20%E5%A4%A9%E6%B0%97%20a%26b%20'
		);
		const [hide] = await host.calls('window.hide');
		const answered = (await host.get('answers')).find((a) => a.name === 'open_target');
		assert.ok(hide.at >= answered.at, 'hidden only after open_target answered');
		await close();
	});

	test('a clipboard row goes back on the clipboard and hides the window', async () => {
		const { page, host, close } = await openLauncher({ clipboard: ['first', 'second\ttext'] });
		await tab(page, 'Clipboard');
		await waitForRowKeys(page, ['clip-first', 'clip-second\ttext']);
		await page.locator('[role=option]').nth(1).click();
		await page.waitForFunction(() => window.__kavriDouble.hidden);
		assert.equal(await host.get('clipboardText'), 'second\ttext');
		const order = (await host.calls()).filter((c) => c.kind === 'shell').map((c) => c.name);
		assert.deepEqual(order, ['clipboard.writeText', 'window.hide']);
		await close();
	});

	test('a snippet row shows the viewer and leaves the window shown', async () => {
		const snippets = [{ title: 'Greeting', content: 'Hello\tthere', tags: ['mail'] }];
		const { page, host, close } = await openLauncher({ snippets });
		await tab(page, 'Snippets');
		await waitForRowKeys(page, ['snippet-Greeting']);
		await searchBox(page).press('Enter');
		await page.getByRole('heading', { name: 'Greeting' }).waitFor();
		assert.equal(await page.locator('textarea').inputValue(), 'Hello\tthere');
		assert.equal(await host.count('window.hide'), 0);
		await close();
	});
});

describe('installed applications', () => {
	const apps = [
		{ id: 'org.gnome.TextEditor.desktop', name: 'テキストエディター', texts: ['Text Editor'], icon: null },
		{ id: 'firefox-esr.desktop', name: 'Firefox ESR', texts: ['Web Browser'], icon: null }
	];

	test('come below the open windows, matched as they are, and Enter starts one and hides', async () => {
		const { page, host, close } = await openLauncher({ windows, apps });
		await waitForRowKeys(page, [
			'app-7',
			'app-4294967295',
			'launch-org.gnome.TextEditor.desktop',
			'launch-firefox-esr.desktop'
		]);
		await searchBox(page).fill('fire');
		// The window of the application first, the application itself below it.
		await waitForRowKeys(page, ['app-7', 'launch-firefox-esr.desktop']);
		assert.equal(await page.locator('[role=option]').nth(1).locator('.launch-badge').textContent(), '起動');
		await searchBox(page).press('ArrowDown');
		await searchBox(page).press('Enter');
		await host.waitForCount('window.hide', 1);
		assert.deepEqual(await invokes(host, 'launch_app'), [{ id: 'firefox-esr.desktop', query: 'fire' }]);
		assert.equal(await host.count('focus_window'), 0);
		await close();
	});

	test('the learned order puts the applications started for the first letters first, windows still above', async () => {
		const ranks = { e: { 'firefox-esr.desktop': 3 } };
		const { page, host, close } = await openLauncher({ windows, apps, ranks });
		await searchBox(page).fill('e');
		await waitForRowKeys(page, [
			'app-7',
			'app-4294967295',
			'launch-firefox-esr.desktop',
			'launch-org.gnome.TextEditor.desktop'
		]);
		await searchBox(page).press('ArrowDown');
		await searchBox(page).press('ArrowDown');
		await searchBox(page).press('Enter');
		await host.waitForCount('window.hide', 1);
		assert.deepEqual(await invokes(host, 'launch_app'), [{ id: 'firefox-esr.desktop', query: 'e' }]);
		await close();
	});

	test('travel once: later answers name the version the page holds', async () => {
		const { page, host, close } = await openLauncher({ windows, apps });
		await waitForRowKeys(page, ['app-7', 'app-4294967295', ...apps.map((a) => `launch-${a.id}`)]);
		await searchBox(page).fill('text');
		await waitForRowKeys(page, ['launch-org.gnome.TextEditor.desktop']);
		const asked = await invokes(host, 'app_get_installed_apps');
		assert.deepEqual(asked.at(-1), { since: 1, query: 'text' });
		await host.set({ apps: apps.slice(1) });
		await searchBox(page).fill('');
		await waitForRowKeys(page, ['app-7', 'app-4294967295', 'launch-firefox-esr.desktop']);
		await close();
	});
});

describe('failed activations', () => {
	for (const [label, state, prepare] of [
		[
			'web',
			{ fail: { open_target: 'no handler for https' } },
			async (page) => {
				await tab(page, 'Web');
				await searchBox(page).fill('q');
				await waitForRowKeys(page, ['web-q']);
			}
		],
		[
			'installed application',
			{
				apps: [{ id: 'gone.desktop', name: 'Gone', texts: [], icon: null }],
				fail: { launch_app: 'no program' }
			},
			async (page) => {
				await waitForRowKeys(page, ['launch-gone.desktop']);
			}
		],
		[
			'clipboard',
			{ clipboard: ['x'], fail: { 'clipboard.writeText': 'clipboard busy' } },
			async (page) => {
				await tab(page, 'Clipboard');
				await waitForRowKeys(page, ['clip-x']);
			}
		]
	]) {
		test(`a failed ${label} activation logs "Execution failed:" and keeps the window shown`, async () => {
			const { page, host, consoleErrors, close } = await openLauncher(state);
			await prepare(page);
			await searchBox(page).press('Enter');
			await pause(page, 200);
			const [error] = consoleErrors;
			assert.equal(consoleErrors.length, 1);
			assert.deepEqual(error.args, ['Execution failed:', Object.values(state.fail)[0]]);
			assert.equal(await host.count('window.hide'), 0);
			assert.equal(await searchBox(page).inputValue(), label === 'web' ? 'q' : '');
			assert.equal(await page.locator('[data-selected]').count(), 1);
			await close();
		});
	}
});

describe('row buttons', () => {
	test('the folder button opens the parent folder, cutting at the last backslash, without activating the row', async () => {
		const { page, host, close } = await filesLauncher();
		const buttons = page.getByTitle('フォルダを開く');
		await buttons.nth(1).click();
		await host.waitForCount('open_target', 1);
		await buttons.nth(0).click();
		await host.waitForCount('open_target', 2);
		await buttons.nth(2).click();
		await pause(page, 400);
		assert.deepEqual(await invokes(host, 'open_target'), [
			{ path: 'C:\\Users\\u/mixed' },
			{ path: '/home/u' }
		]);
		assert.equal(await host.count('window.hide'), 0);
		await close();
	});

	test('a double click on a row button never activates the row', async () => {
		const { page, host, close } = await filesLauncher({ clipboard: ['x.'] });
		await page.getByTitle('フォルダを開く').first().dblclick();
		await pause(page, 400);
		assert.deepEqual(await invokes(host, 'open_target'), [{ path: '/home/u' }, { path: '/home/u' }]);
		await tab(page, 'Clipboard');
		await waitForRowKeys(page, ['clip-x.']);
		await page.getByTitle('スニペットへ追加').dblclick();
		await page.getByText('新しいスニペット').waitFor();
		await pause(page, 100);
		assert.equal(await host.count('clipboard.writeText'), 0);
		assert.equal(await host.count('window.hide'), 0);
		await close();
	});

	test('a failed folder opening logs "Open parent dir failed:" only', async () => {
		const { page, consoleErrors, close } = await filesLauncher({ fail: { open_target: 'gone' } });
		await page.getByTitle('フォルダを開く').first().click();
		await pause(page, 200);
		assert.deepEqual(
			consoleErrors.map((e) => e.args),
			[['Open parent dir failed:', 'gone']]
		);
		await close();
	});

	test('the add button opens the new-snippet dialog with the text, keeping a title typed earlier', async () => {
		const { page, host, close } = await openLauncher({ clipboard: ['line one\nline two'] });
		await tab(page, 'Snippets');
		await page.getByTitle('スニペット追加').click();
		await page.getByPlaceholder('タイトル').fill('kept title');
		await page.getByRole('button', { name: 'キャンセル' }).click();
		await tab(page, 'Clipboard');
		await waitForRowKeys(page, ['clip-line one\nline two']);
		await page.getByTitle('スニペットへ追加').click();
		await page.getByText('新しいスニペット').waitFor();
		assert.equal(await page.getByPlaceholder('タイトル').inputValue(), 'kept title');
		assert.equal(await page.getByPlaceholder('スニペット内容').inputValue(), 'line one\nline two');
		assert.equal(await host.count('clipboard.writeText'), 0, 'the row itself is not activated');
		assert.equal(await host.count('window.hide'), 0);
		await close();
	});
});
