// The page frame and the launcher's look: the route and error page, the theme
// and font classes, start-up focus, the measured sizes and colours of the
// search bar and rows, and a screenshot of every tab (page/build/screenshots).

import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
	closeBrowser,
	defaultSettings,
	openLauncher,
	screenshot,
	searchBox,
	settle,
	waitForRowKeys
} from './harness.js';

after(closeBrowser);

const settings = (over = {}) => ({
	...defaultSettings,
	search_dirs: ['/home/u'],
	search_debounce_ms: 0,
	...over
});

const state = {
	windows: [
		{ id: 101, app_name: 'Firefox', title: 'ニュース - Mozilla Firefox' },
		{ id: 102, app_name: 'Code', title: 'main.cpp — kavri — Visual Studio Code' },
		{ id: 103, app_name: 'xterm', title: 'bash: ~/src' },
		{ id: 104, app_name: 'Nautilus', title: 'ホーム フォルダ' }
	],
	files: [
		'/home/u/Documents/会議メモ 2024.txt',
		'/home/u/Documents/report.pdf',
		'/home/u/src/kavri/page/src/routes/+page.svelte'
	],
	snippets: [
		{ title: 'メール署名', content: 'よろしくお願いいたします。', tags: ['mail'] },
		{ title: 'Address', content: '東京都千代田区', tags: null }
	],
	clipboard: [
		'コピーしたテキスト',
		'git commit -m "fix"\nsecond line',
		'https://example.org/a/very/long/address'
	],
	settings: settings()
};

const css = (page, selector, props) =>
	page.$eval(
		selector,
		(el, names) => {
			const s = getComputedStyle(el);
			return Object.fromEntries(names.map((n) => [n, s.getPropertyValue(n)]));
		},
		props
	);

describe('page frame', () => {
	test('an address other than "/" shows the error page with 404 and "Not Found"', async () => {
		const { page, close } = await openLauncher({}, { path: '/elsewhere' });
		await page.locator('h1').waitFor();
		assert.equal(await page.locator('h1').textContent(), '404');
		assert.equal(await page.locator('h1 + p').textContent(), 'Not Found');
		assert.equal(await searchBox(page).count(), 0);
		await close();
	});

	test('the search box has the focus at start and again whenever the window gains it', async () => {
		const { page, close } = await openLauncher(state);
		await page.waitForFunction(() => document.activeElement?.matches('input[aria-placeholder$="検索..."]'));
		await page.locator('body').click({ position: { x: 500, y: 650 } });
		await page.evaluate(() => document.activeElement.blur());
		await page.evaluate(() => window.dispatchEvent(new Event('focus')));
		assert.equal(await searchBox(page).evaluate((el) => el === document.activeElement), true);
		await close();
	});

	test('theme and font classes follow the page settings; the dark flag follows the mode', async () => {
		const { page, host, close } = await openLauncher(
			{ ...state, settings: settings({ theme_color: 'pink', font_family: 'mono', theme_mode: 'light' }) },
			{ colorScheme: 'dark' }
		);
		const container = page.locator('div.theme-pink.font-mono');
		await container.waitFor();
		assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), false);
		assert.match(
			(await css(page, 'div.theme-pink', ['font-family']))['font-family'],
			/^Menlo, Monaco, Consolas/
		);
		await page.getByTitle('設定').click();
		await page.locator('select').nth(2).selectOption('dark');
		await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
		await page.locator('select').nth(1).selectOption('blue');
		await page.locator('div.theme-blue').waitFor();
		assert.equal(await host.count('save_settings'), 0, 'edits act at once, before any save');
		await close();
	});
});

describe('sizes and colours', () => {
	test("the box's hint looks as the box's own placeholder would, and goes with the first letter", async () => {
		const { page, close } = await openLauncher(state);
		await waitForRowKeys(page, ['app-101', 'app-102', 'app-103', 'app-104']);
		const box = searchBox(page);
		const bar = page.locator('div:has(> input[aria-placeholder$="検索..."])');
		assert.equal(await box.getAttribute('placeholder'), null);
		assert.equal(await page.locator('.search-hint').textContent(), 'アプリを検索...');
		// The caret blinks: the pictures are taken without it.
		await box.evaluate((el) => (el.style.caretColor = 'transparent'));
		await settle(page);
		const drawn = await bar.screenshot();
		// The same bar with the hint taken away and the box's own placeholder.
		await page.evaluate(() => {
			document.querySelector('.search-hint').style.visibility = 'hidden';
			const input = document.querySelector('input[aria-placeholder$="検索..."]');
			input.classList.add('placeholder:text-muted-foreground');
			input.placeholder = input.getAttribute('aria-placeholder');
		});
		await settle(page);
		assert.ok(
			drawn.equals(await bar.screenshot()),
			'the hint is drawn where and as the placeholder would be'
		);
		await page.evaluate(() => {
			const input = document.querySelector('input[aria-placeholder$="検索..."]');
			input.removeAttribute('placeholder');
			document.querySelector('.search-hint').style.visibility = '';
		});
		await page.keyboard.type('f');
		await page.waitForFunction(() => document.querySelector('.search-hint') === null);
		await page.keyboard.press('Backspace');
		await page.locator('.search-hint').waitFor();
		await page.keyboard.press('Tab');
		assert.equal(await page.locator('.search-hint').textContent(), 'ファイルを検索...');
		await close();
	});

	test('search bar, search box, buttons and page container', async () => {
		const { page, close } = await openLauncher(state, { viewport: { width: 1600, height: 700 } });
		await waitForRowKeys(page, ['app-101', 'app-102', 'app-103', 'app-104']);
		const container = await page.$eval('div.theme-zinc', (el) => {
			const r = el.getBoundingClientRect();
			return { width: r.width, left: r.left, height: r.height, bg: getComputedStyle(el).backgroundColor };
		});
		assert.deepEqual(container, { width: 1400, left: 100, height: 700, bg: 'rgb(9, 9, 11)' });

		const bar = await page.$eval('input[aria-placeholder$="検索..."]', (input) => {
			const bar = input.parentElement.parentElement;
			const s = getComputedStyle(bar);
			const list = bar.parentElement;
			return {
				border: `${s.borderBottomWidth} ${s.borderBottomStyle} ${s.borderBottomColor}`,
				padding: [s.paddingLeft, s.paddingRight],
				background: getComputedStyle(list).backgroundColor,
				frame: input.parentElement.getBoundingClientRect().height,
				input: { height: input.getBoundingClientRect().height, size: getComputedStyle(input).fontSize }
			};
		});
		assert.deepEqual(bar, {
			border: '1px solid rgb(51, 51, 51)',
			padding: ['12px', '12px'],
			background: 'rgb(30, 30, 30)',
			frame: 64,
			input: { height: 56, size: '20px' }
		});
		const input = await css(page, 'input[aria-placeholder$="検索..."]', [
			'border-top-width',
			'outline-style',
			'background-color'
		]);
		assert.deepEqual(input, {
			'border-top-width': '0px',
			'outline-style': 'none',
			'background-color': 'rgba(0, 0, 0, 0)'
		});
		const icons = await page.$eval('input[aria-placeholder$="検索..."]', (input) =>
			[input.previousElementSibling, document.querySelector('button[title="設定"] svg')].map(
				(svg) => svg.getBoundingClientRect().width
			)
		);
		assert.deepEqual(icons, [20, 20]);
		const gear = await css(page, 'button[title="設定"]', ['margin-left', 'background-color']);
		assert.equal(gear['margin-left'], '8px');
		assert.match(gear['background-color'], /^oklab|^rgba|^color/);
		await close();
	});

	test('rows: spacing, icon cell, selected colours', async () => {
		const { page, close } = await openLauncher(state);
		await waitForRowKeys(page, ['app-101', 'app-102', 'app-103', 'app-104']);
		await settle(page);
		const row = await page.$eval('[role=option][data-selected]', (el) => {
			const s = getComputedStyle(el);
			const cell = el.firstElementChild;
			const icon = cell.querySelector('svg');
			const main = cell.nextElementSibling;
			return {
				gap: s.columnGap,
				padding: [s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft],
				fontSize: s.fontSize,
				cursor: s.cursor,
				userSelect: s.userSelect,
				background: s.backgroundColor,
				cell: { width: cell.getBoundingClientRect().width, marginRight: getComputedStyle(cell).marginRight },
				icon: [
					icon.getBoundingClientRect().width,
					icon.getBoundingClientRect().height,
					getComputedStyle(icon).color
				],
				main: [getComputedStyle(main).fontWeight, getComputedStyle(main).color],
				secondary: getComputedStyle(main.nextElementSibling).color
			};
		});
		// Tailwind mixes the opacity in oklab: this is rgb(24, 24, 27) at 70 %.
		assert.match(row.secondary, /^oklab\(0\.2103\d* 0\.0016\d* -0\.0056\d* \/ 0\.7\)$/);
		delete row.secondary;
		assert.deepEqual(row, {
			gap: '8px',
			padding: ['6px', '8px', '6px', '8px'],
			fontSize: '14px',
			cursor: 'default',
			userSelect: 'none',
			background: 'rgb(250, 250, 250)',
			cell: { width: 24, marginRight: '12px' },
			icon: [20, 20, 'rgb(24, 24, 27)'],
			main: ['500', 'rgb(24, 24, 27)']
		});
		const other = await page.$eval('[role=option]:not([data-selected])', (el) => ({
			background: getComputedStyle(el).backgroundColor,
			secondary: getComputedStyle(el.children[2]).color
		}));
		assert.deepEqual(other, { background: 'rgba(0, 0, 0, 0)', secondary: 'rgb(161, 161, 170)' });
		await close();
	});
});

describe('row pictures', () => {
	test('each window row shows the picture of its kind, drawn, and a new answer repoints it in place', async () => {
		const { page, host, close } = await openLauncher(state);
		await waitForRowKeys(page, ['app-101', 'app-102', 'app-103', 'app-104']);
		const pictures = () =>
			page.$$eval('[role=option] svg use', (uses) =>
				uses.map((use) => {
					const box = use.getBoundingClientRect();
					const name = use.getAttribute('href');
					return [name, document.querySelector(name) !== null, box.width > 5 && box.height > 5];
				})
			);
		assert.deepEqual(await pictures(), [
			['#row-icon-globe', true, true],
			['#row-icon-code', true, true],
			['#row-icon-terminal', true, true],
			['#row-icon-app-window', true, true]
		]);
		// The first place now holds a terminal window: its picture element stays.
		const before = await page.$('[role=option] svg');
		await host.set({ windows: [state.windows[2], state.windows[0]] });
		await searchBox(page).fill('a');
		await waitForRowKeys(page, ['app-103', 'app-101']);
		assert.deepEqual((await pictures()).slice(0, 2), [
			['#row-icon-terminal', true, true],
			['#row-icon-globe', true, true]
		]);
		assert.ok(await before.evaluate((svg) => svg.isConnected), 'the first row kept its picture element');
		await close();
	});
});

describe('screenshots', () => {
	test('each tab, with its rows', async () => {
		const { page, host, close } = await openLauncher(state);
		await host.waitForCount('get_settings', 1);
		await waitForRowKeys(page, ['app-101', 'app-102', 'app-103', 'app-104']);
		await settle(page);
		await screenshot(page, 'apps');
		const shots = [
			['Files', 'o', 'files'],
			['Snippets', '', 'snippets'],
			['Web', ' 東京 天気 ', 'web'],
			['Clipboard', '', 'clipboard']
		];
		for (const [label, query, name] of shots) {
			await page.getByRole('button', { name: label, exact: true }).click();
			await searchBox(page).fill(query);
			await page.waitForFunction(() => document.querySelectorAll('[role=option]').length > 0);
			await settle(page);
			if (name === 'clipboard') await page.locator('[role=option]').nth(1).hover();
			await settle(page);
			await screenshot(page, name);
		}
		await close();
	});
});
