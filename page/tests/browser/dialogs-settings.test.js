import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, openLauncher, screenshot, settle } from './harness.js';
import {
	assertSameColour,
	consoleErrorsAfter,
	container,
	openSettings,
	openTab,
	searchBox,
	storedSettings,
	styleOf,
	assertPanel,
	assertButtonColours
} from './dialogs-support.js';

after(closeBrowser);

const control = (d, label) =>
	d.locator('label', { hasText: label }).locator('select, input, textarea').first();
const shortcut = (d) => control(d, '起動ショートカット');
const colour = (d) => control(d, 'テーマカラー');
const mode = (d) => control(d, 'テーマモード');
const font = (d) => control(d, 'フォント');
const invisibles = (d) => control(d, '空白・タブ文字を可視化する');
const delay = (d) => control(d, 'ファイル検索遅延 (ミリ秒)');
const folders = (d) => control(d, '検索対象ディレクトリ (1行に1つ)');

async function saveArgs(host) {
	return (await host.calls('save_settings')).map((c) => c.args);
}

const optionsOf = (select) =>
	select.evaluate((el) =>
		[...el.children].map((child) =>
			child.tagName === 'OPTGROUP'
				? [child.label, [...child.children].map((o) => [o.value, o.textContent])]
				: [child.value, child.textContent]
		)
	);

describe('settings dialog', () => {
	test('shows the loaded settings in labelled controls with the exact choices', async () => {
		const { page, host, close } = await openLauncher({
			settings: storedSettings({
				shortcut: 'Alt+Space',
				theme_color: 'blue',
				font_family: 'jetbrains-mono',
				theme_mode: 'light',
				show_invisibles: true,
				search_debounce_ms: 250,
				search_dirs: ['/home/user/Desktop', '/srv/My Files']
			})
		});
		await host.waitForCount('get_settings', 1);
		const d = await openSettings(page);
		assert.equal(await d.locator('h2').textContent(), '設定');
		assert.equal(await shortcut(d).inputValue(), 'Alt+Space');
		assert.equal(await colour(d).inputValue(), 'blue');
		assert.equal(await mode(d).inputValue(), 'light');
		assert.equal(await font(d).inputValue(), 'jetbrains-mono');
		assert.equal(await invisibles(d).isChecked(), true);
		assert.equal(await delay(d).inputValue(), '250');
		assert.deepEqual(await delay(d).evaluate((el) => [el.type, el.min, el.step]), ['number', '0', '100']);
		assert.equal(await folders(d).inputValue(), '/home/user/Desktop\n/srv/My Files');
		assert.equal(
			await d.locator('label', { hasText: 'ファイル検索遅延' }).locator('span').nth(1).textContent(),
			'入力ごとに検索がかかるのを防ぎ、動作を軽くします。'
		);
		assert.deepEqual(await d.locator('button').allTextContents(), ['キャンセル', '保存']);
		assert.deepEqual(await d.locator('.dialog-label').allTextContents(), [
			'起動ショートカット',
			'テーマカラー',
			'テーマモード',
			'フォント',
			'ファイル検索遅延 (ミリ秒)',
			'検索対象ディレクトリ (1行に1つ)'
		]);

		assert.deepEqual(await optionsOf(shortcut(d)), [
			['Ctrl+Space', 'Ctrl+Space'],
			['Alt+Space', 'Alt+Space'],
			['Super+Space', 'Super+Space']
		]);
		assert.deepEqual(await optionsOf(colour(d)), [
			['zinc', 'ジンク (Zinc)'],
			['slate', 'スレート (Slate)'],
			['neutral', 'ニュートラル (Neutral)'],
			['red', 'レッド (Red)'],
			['blue', 'ブルー (Blue)'],
			['green', 'グリーン (Green)'],
			['yellow', 'イエロー (Yellow)'],
			['orange', 'オレンジ (Orange)'],
			['purple', 'パープル (Purple)'],
			['pink', 'ピンク (Pink)']
		]);
		assert.deepEqual(await optionsOf(mode(d)), [
			['system', 'システム (System)'],
			['dark', 'ダーク (Dark)'],
			['light', 'ライト (Light)']
		]);
		assert.deepEqual(await optionsOf(font(d)), [
			[
				'デフォルト',
				[
					['sans', 'Sans Serif'],
					['serif', 'Serif'],
					['mono', 'Monospace']
				]
			],
			[
				'Sans Serif',
				[
					['inter', 'Inter'],
					['roboto', 'Roboto'],
					['open-sans', 'Open Sans'],
					['lato', 'Lato'],
					['montserrat', 'Montserrat'],
					['noto-sans', 'Noto Sans (日本語)'],
					['ubuntu', 'Ubuntu']
				]
			],
			[
				'プログラミング/等幅',
				[
					['fira-code', 'Fira Code (リガチャ可)'],
					['jetbrains-mono', 'JetBrains Mono'],
					['hack', 'Hack'],
					['cascadia-code', 'Cascadia Code'],
					['source-code-pro', 'Source Code Pro']
				]
			]
		]);
		await screenshot(page, 'dialog-settings');
		await close();
	});

	test('the check box sits before its text, and clicking the text toggles it', async () => {
		const { page, close } = await openLauncher({});
		const d = await openSettings(page);
		const label = d.locator('label', { hasText: '空白・タブ文字を可視化する' });
		assert.equal(await label.evaluate((el) => el.firstElementChild.type), 'checkbox');
		assert.equal(await label.textContent().then((t) => t.trim()), '空白・タブ文字を可視化する');
		await label.getByText('空白・タブ文字を可視化する').click();
		assert.equal(await invisibles(d).isChecked(), true);
		await label.getByText('空白・タブ文字を可視化する').click();
		assert.equal(await invisibles(d).isChecked(), false);
		await close();
	});

	test('edits act at once and キャンセル keeps them, sending nothing', async () => {
		const { page, host, close } = await openLauncher({ settings: storedSettings({ theme_mode: 'light' }) });
		await page.waitForFunction(() => !document.documentElement.classList.contains('dark'));
		const d = await openSettings(page);
		await colour(d).selectOption('pink');
		await font(d).selectOption('hack');
		await mode(d).selectOption('dark');
		assert.match(await container(page).getAttribute('class'), /(^| )theme-pink( |$)/);
		assert.match(await container(page).getAttribute('class'), /(^| )font-hack( |$)/);
		assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
		await d.getByRole('button', { name: 'キャンセル' }).click();
		await d.waitFor({ state: 'detached' });
		assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
		assert.match(await container(page).getAttribute('class'), /(^| )theme-pink( |$)/);
		assert.equal(await host.count('save_settings'), 0);
		assert.equal((await host.get('state')).settings.theme_mode, 'light');
		await openSettings(page);
		assert.deepEqual(
			[await colour(d).inputValue(), await font(d).inputValue(), await mode(d).inputValue()],
			['pink', 'hack', 'dark']
		);
		await close();
	});

	test('保存 sends all seven keys; folders split at line feeds, trimmed, empty lines dropped', async () => {
		const { page, host, close } = await openLauncher({});
		await host.waitForCount('get_settings', 1);
		const d = await openSettings(page);
		await shortcut(d).selectOption('Super+Space');
		await invisibles(d).check();
		await delay(d).fill('1200');
		await folders(d).evaluate((el) => {
			el.value = '  /home/user/My Files  \r\n\r\n/srv/data\r\n';
			el.dispatchEvent(new Event('input', { bubbles: true }));
		});
		await d.getByRole('button', { name: '保存' }).click();
		await d.waitFor({ state: 'detached' });
		assert.deepEqual(await saveArgs(host), [
			{
				shortcut: 'Super+Space',
				themeColor: 'zinc',
				fontFamily: 'sans',
				searchDirs: ['/home/user/My Files', '/srv/data'],
				themeMode: 'system',
				showInvisibles: true,
				searchDebounceMs: 1200
			}
		]);
		await close();
	});

	test('an empty folders text goes as an empty list, an emptied delay as null', async () => {
		const { page, host, close } = await openLauncher({});
		await host.waitForCount('get_settings', 1);
		const d = await openSettings(page);
		await folders(d).fill('');
		await delay(d).fill('');
		await d.getByRole('button', { name: '保存' }).click();
		await d.waitFor({ state: 'detached' });
		const [args] = await saveArgs(host);
		assert.deepEqual(args.searchDirs, []);
		assert.equal(args.searchDebounceMs, null);
		assert.ok('searchDebounceMs' in args);
		await close();
	});

	test('an emptied delay makes the next file search start without waiting', async () => {
		const { page, host, close } = await openLauncher({ files: ['/home/user/abc.txt'] });
		await host.waitForCount('get_settings', 1);
		const d = await openSettings(page);
		await delay(d).fill('');
		await d.getByRole('button', { name: 'キャンセル' }).click();
		await openTab(page, 'Files');
		const typedAt = await page.evaluate(() => performance.now());
		await searchBox(page).fill('abc');
		await host.waitForCount('search_files', 1);
		const [call] = await host.calls('search_files');
		// With the stored 500 ms it would wait that long after the last letter.
		assert.ok(call.at - typedAt < 400, `file search waited ${call.at - typedAt} ms`);
		await close();
	});

	test('stored values that are no choice show an empty selection and go back unchanged', async () => {
		const odd = { shortcut: 'Ctrl+Alt+K', theme_color: 'teal', theme_mode: 'sepia', font_family: 'comic' };
		const { page, host, close } = await openLauncher({ settings: storedSettings(odd) });
		await host.waitForCount('get_settings', 1);
		await page.waitForFunction(() => document.querySelector('[class*="font-comic"]'));
		const d = await openSettings(page);
		for (const select of [shortcut(d), colour(d), mode(d), font(d)]) {
			assert.deepEqual(await select.evaluate((el) => [el.selectedIndex, el.value]), [-1, '']);
		}
		await d.getByRole('button', { name: '保存' }).click();
		await d.waitFor({ state: 'detached' });
		const [args] = await saveArgs(host);
		assert.deepEqual(
			[args.shortcut, args.themeColor, args.themeMode, args.fontFamily],
			['Ctrl+Alt+K', 'teal', 'sepia', 'comic']
		);
		await close();
	});

	test('a successful save closes and focuses the search box 100 ms later; nothing is read back', async () => {
		const { page, host, close } = await openLauncher({});
		await host.waitForCount('get_settings', 1);
		const d = await openSettings(page);
		await page.evaluate(() => {
			const box = document.querySelector('input[aria-placeholder$="検索..."]');
			box.addEventListener('focus', () => (window.__searchFocusedAt = performance.now()));
		});
		await d.getByRole('button', { name: '保存' }).click();
		await d.waitFor({ state: 'detached' });
		await page.waitForFunction(() => window.__searchFocusedAt !== undefined);
		const [answeredAt, focusedAt] = await page.evaluate(() => [
			window.__kavriDouble.answers.find((a) => a.name === 'save_settings').at,
			window.__searchFocusedAt
		]);
		assert.ok(focusedAt - answeredAt >= 95, `focused ${focusedAt - answeredAt} ms after the answer`);
		assert.equal(await host.count('get_settings'), 1);
		await close();
	});

	test('a failed save logs "Failed to save settings:" and keeps the dialog and its edits', async () => {
		const { page, host, consoleErrors, close } = await openLauncher({});
		await host.waitForCount('get_settings', 1);
		const d = await openSettings(page);
		await delay(d).fill('-100');
		await colour(d).selectOption('green');
		await d.getByRole('button', { name: '保存' }).click();
		assert.deepEqual(await consoleErrorsAfter(consoleErrors, 1, page), [
			['Failed to save settings:', 'invalid args `searchDebounceMs` for command `save_settings`']
		]);
		assert.equal(await d.count(), 1);
		assert.equal(
			await d
				.locator('[data-dialog-error]')
				.textContent()
				.then((t) => t.trim()),
			'保存できませんでした: invalid args `searchDebounceMs` for command `save_settings`'
		);
		assert.equal(await delay(d).inputValue(), '-100');
		assert.equal(await colour(d).inputValue(), 'green');
		await close();
	});

	test('保存 pressed twice before the answer sends two saves of the same values', async () => {
		const { page, host, close } = await openLauncher({ delay: { save_settings: 300 } });
		await host.waitForCount('get_settings', 1);
		const d = await openSettings(page);
		const save = d.getByRole('button', { name: '保存' });
		await save.click();
		await save.click();
		await d.waitFor({ state: 'detached' });
		const args = await saveArgs(host);
		assert.equal(args.length, 2);
		assert.deepEqual(args[0], args[1]);
		await close();
	});

	test('Tab and clicks on the layer do not close it or reach the page; Escape closes it', async () => {
		const { page, host, close } = await openLauncher({});
		const d = await openSettings(page);
		await folders(d).focus();
		await page.keyboard.press('Tab');
		await page.mouse.click(5, 5);
		await settle(page);
		assert.equal(await d.count(), 1);
		await colour(d).focus();
		await page.keyboard.press('Escape');
		await settle(page);
		assert.equal(await d.count(), 0);
		assert.equal(await host.count('window.hide'), 0);
		assert.equal(await host.count('save_settings'), 0);
		assert.equal(await searchBox(page).getAttribute('aria-placeholder'), 'アプリを検索...');
		await close();
	});

	test('settings that cannot be read: the dialog says why, offers no save, and the defaults stay in use', async () => {
		const { page, host, consoleErrors, close } = await openLauncher({
			settings: storedSettings({ theme_color: 'blue', font_family: 'hack', search_debounce_ms: 250 }),
			fail: { get_settings: 'Input/output error (os error 5)' }
		});
		assert.deepEqual(await consoleErrorsAfter(consoleErrors, 1, page), [
			['Failed to load settings:', 'Input/output error (os error 5)']
		]);
		assert.match(await container(page).getAttribute('class'), /(^| )theme-zinc( |$)/);
		const d = await openSettings(page);
		// Opening asks again, and the read still fails.
		await host.waitForAnswers('get_settings', 2);
		assert.match(
			await d.locator('[data-dialog-error]').textContent(),
			/読み込めない.*Input\/output error \(os error 5\)/
		);
		assert.deepEqual(
			(await d.locator('button').allTextContents()).map((t) => t.trim()),
			['閉じる']
		);
		assert.equal(await d.locator('select, input, textarea').count(), 0);
		await d.getByRole('button', { name: '閉じる' }).click();
		await d.waitFor({ state: 'detached' });
		assert.equal(await host.count('save_settings'), 0);

		// Once the file reads again, the next opening shows what is stored, and
		// a change of one field saves the others as they were.
		await host.set({ fail: {} });
		await openSettings(page);
		await host.waitForAnswers('get_settings', 3);
		await colour(d).waitFor();
		assert.equal(await colour(d).inputValue(), 'blue');
		await colour(d).selectOption('green');
		await d.getByRole('button', { name: '保存' }).click();
		await d.waitFor({ state: 'detached' });
		assert.deepEqual(
			(await saveArgs(host)).map((a) => [a.themeColor, a.fontFamily, a.searchDebounceMs]),
			[['green', 'hack', 250]]
		);
		await close();
	});

	test('draws layer, panel, labels and controls at their sizes and colours', async () => {
		const { page, close } = await openLauncher({});
		const d = await openSettings(page);
		const layer = await styleOf(d, ['position', 'padding-left', 'padding-right', 'background-color']);
		assert.equal(layer.position, 'fixed');
		assert.equal(layer['padding-left'], '16px');
		await assertSameColour(page, layer['background-color'], 'rgb(0 0 0 / 0.5)', 'layer');
		const panel = d.getByRole('dialog');
		await assertPanel(page, panel, { maxWidth: '448px', border: '#333', background: '#1e1e1e' });
		const pb = await panel.boundingBox();
		assert.ok(
			Math.abs(pb.x + pb.width / 2 - 550) < 1 && Math.abs(pb.y + pb.height / 2 - 350) < 1,
			'panel not centred'
		);
		const h = await styleOf(d.locator('h2'), ['font-size', 'font-weight', 'margin-bottom']);
		assert.deepEqual(h, { 'font-size': '20px', 'font-weight': '700', 'margin-bottom': '16px' });

		const label = await styleOf(d.locator('.dialog-label').first(), [
			'font-size',
			'font-weight',
			'margin-bottom',
			'color'
		]);
		assert.equal(label['font-size'], '14px');
		assert.equal(label['font-weight'], '500');
		assert.equal(label['margin-bottom'], '4px');
		await assertSameColour(page, label.color, 'hsl(240 5% 64.9%)', 'label');

		for (const c of [shortcut(d), colour(d), mode(d), font(d), delay(d), folders(d)]) {
			const s = await styleOf(c, [
				'width',
				'border-top-width',
				'border-top-color',
				'background-color',
				'padding-top',
				'padding-left',
				'font-size',
				'color',
				'border-top-left-radius'
			]);
			assert.equal(s.width, '398px');
			assert.equal(s['border-top-width'], '1px');
			assert.equal(s['padding-top'], '8px');
			assert.equal(s['padding-left'], '12px');
			assert.equal(s['font-size'], '14px');
			assert.notEqual(s['border-top-left-radius'], '0px');
			await assertSameColour(page, s['border-top-color'], '#333', 'control border');
			await assertSameColour(page, s['background-color'], 'rgb(0 0 0 / 0.5)', 'control background');
			await assertSameColour(page, s.color, 'hsl(0 0% 98%)', 'control text');
			await c.focus();
			const f = await styleOf(c, ['outline-style', 'box-shadow']);
			assert.deepEqual(f, { 'outline-style': 'none', 'box-shadow': 'none' });
		}
		assert.ok(parseFloat((await styleOf(folders(d), ['min-height']))['min-height']) >= 100);
		const hint = await styleOf(d.locator('label', { hasText: 'ファイル検索遅延' }).locator('span').nth(1), [
			'font-size',
			'color'
		]);
		assert.ok(parseFloat(hint['font-size']) < 14);
		await assertSameColour(page, hint.color, 'hsl(240 5% 64.9%)', 'hint');

		const boxes = await d
			.locator('.flex-col > *')
			.evaluateAll((els) => els.map((e) => e.getBoundingClientRect()).map((r) => [r.top, r.bottom]));
		for (let i = 1; i < boxes.length; i++) {
			const gap = Math.round(boxes[i][0] - boxes[i - 1][1]);
			assert.equal(gap, 16, `gap before field ${i}`);
		}
		const cancel = await d.getByRole('button', { name: 'キャンセル' }).boundingBox();
		const save = await d.getByRole('button', { name: '保存' }).boundingBox();
		assert.equal(Math.round(save.x - (cancel.x + cancel.width)), 8);
		assert.equal(Math.round(save.x + save.width), Math.round(pb.x + pb.width - 25));
		await close();
	});

	test('button colours, at rest and under the pointer', async () => {
		const { page, close } = await openLauncher({});
		const d = await openSettings(page);
		await assertButtonColours(page, d, [
			['キャンセル', '#d4d4d8', 'transparent', '#f4f4f5', '#27272a'],
			['保存', '#18181b', '#f4f4f5', '#18181b', '#e4e4e7']
		]);
		await close();
	});
});
