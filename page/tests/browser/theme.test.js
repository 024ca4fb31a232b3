import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, openLauncher, screenshot, settle } from './harness.js';
import {
	assertSameColour,
	container,
	openNewSnippet,
	openSettings,
	storedSettings,
	styleOf
} from './dialogs-support.js';

after(closeBrowser);

const isDark = (page) => page.evaluate(() => document.documentElement.classList.contains('dark'));
const settingsLoaded = (page) =>
	page.waitForFunction(() => window.__kavriDouble.answers.some((a) => a.name === 'get_settings'));

const stacks = {
	sans: '-apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, Helvetica, Arial, sans-serif',
	serif: 'Georgia, Cambria, "Times New Roman", Times, serif',
	mono: 'Menlo, Monaco, Consolas, "Liberation Mono", "Courier New", monospace',
	inter: 'Inter, sans-serif',
	roboto: 'Roboto, sans-serif',
	'open-sans': '"Open Sans", sans-serif',
	lato: 'Lato, sans-serif',
	montserrat: 'Montserrat, sans-serif',
	'noto-sans': '"Noto Sans", "Noto Sans JP", sans-serif',
	ubuntu: 'Ubuntu, sans-serif',
	'fira-code': '"Fira Code", monospace',
	'jetbrains-mono': '"JetBrains Mono", monospace',
	hack: 'Hack, monospace',
	'cascadia-code': '"Cascadia Code", monospace',
	'source-code-pro': '"Source Code Pro", monospace',
	'roboto-mono': '"Roboto Mono", monospace',
	'ibm-plex-mono': '"IBM Plex Mono", monospace',
	inconsolata: 'Inconsolata, monospace',
	consolas: 'Consolas, monospace',
	'ubuntu-mono': '"Ubuntu Mono", monospace',
	'dank-mono': '"Dank Mono", monospace',
	'victor-mono': '"Victor Mono", monospace',
	'space-mono': '"Space Mono", monospace'
};

describe('dark flag', () => {
	const cases = [
		['system', 'dark', true],
		['system', 'light', false],
		['dark', 'light', true],
		['light', 'dark', false],
		['sepia', 'dark', true],
		['sepia', 'light', false],
		['', 'dark', true]
	];
	for (const [mode, scheme, dark] of cases) {
		test(`theme mode "${mode}" with the system ${scheme} ${dark ? 'sets' : 'clears'} dark`, async () => {
			const { page, close } = await openLauncher(
				{ settings: storedSettings({ theme_mode: mode }) },
				{ colorScheme: scheme }
			);
			await settingsLoaded(page);
			await settle(page);
			assert.equal(await isDark(page), dark);
			await close();
		});
	}

	test('applies the default mode before the settings arrive, then the loaded one', async () => {
		const { page, close } = await openLauncher(
			{ settings: storedSettings({ theme_mode: 'light' }), delay: { get_settings: 400 } },
			{ colorScheme: 'dark' }
		);
		assert.equal(await isDark(page), true);
		await settingsLoaded(page);
		await settle(page);
		assert.equal(await isDark(page), false);
		await close();
	});

	test('a failed load still applies the default mode', async () => {
		const { page, close } = await openLauncher(
			{ fail: { get_settings: 'no data dir' } },
			{ colorScheme: 'dark' }
		);
		await settingsLoaded(page);
		await settle(page);
		assert.equal(await isDark(page), true);
		await close();
	});

	test('a change of the system preference waits until the mode is applied again', async () => {
		const { page, close } = await openLauncher({}, { colorScheme: 'dark' });
		await settingsLoaded(page);
		await settle(page);
		assert.equal(await isDark(page), true);
		await page.emulateMedia({ colorScheme: 'light' });
		await settle(page);
		assert.equal(await isDark(page), true, 'followed the system without being asked');
		const d = await openSettings(page);
		const mode = d.locator('label', { hasText: 'テーマモード' }).locator('select');
		await mode.selectOption('dark');
		await mode.selectOption('system');
		assert.equal(await isDark(page), false);
		await close();
	});

	test('without a colour-scheme query the system counts as not dark', async () => {
		const { page, close } = await openLauncher(
			{},
			{
				colorScheme: 'dark',
				beforeLoad: (p) =>
					p.addInitScript(() => Object.defineProperty(window, 'matchMedia', { value: undefined }))
			}
		);
		await settingsLoaded(page);
		await settle(page);
		assert.equal(await isDark(page), false);
		await close();
	});

	test('light mode keeps the palette; only the one-line fields lose their background', async () => {
		const looks = {};
		for (const mode of ['dark', 'light']) {
			const { page, close } = await openLauncher({ settings: storedSettings({ theme_mode: mode }) });
			await settingsLoaded(page);
			await settle(page);
			const d = await openNewSnippet(page);
			looks[mode] = {
				palette: await page.evaluate(() => {
					const s = getComputedStyle(document.documentElement);
					return [
						'--background',
						'--foreground',
						'--popover',
						'--muted-foreground',
						'--input',
						'--ring',
						'--border'
					].map((v) => s.getPropertyValue(v));
				}),
				body: await styleOf(page.locator('body'), ['background-color', 'color']),
				container: await styleOf(container(page), ['background-color']),
				panel: await styleOf(d.getByRole('dialog'), ['background-color', 'border-top-color', 'color']),
				content: await styleOf(d.locator('textarea'), ['background-color', 'border-top-color']),
				title: await styleOf(d.getByPlaceholder('タイトル'), ['background-color'])
			};
			await close();
		}
		const { title: darkTitle, ...darkRest } = looks.dark;
		const { title: lightTitle, ...lightRest } = looks.light;
		assert.deepEqual(lightRest, darkRest);
		assert.notDeepEqual(lightTitle, darkTitle);
	});
});

describe('theme and font classes', () => {
	test('"zinc" and "pink" put their class on the container and look the same', async () => {
		const shots = [];
		for (const colour of ['zinc', 'pink']) {
			const { page, close } = await openLauncher({
				settings: storedSettings({ theme_color: colour }),
				windows: [
					{ id: 1, app_name: 'Firefox', title: 'Mozilla Firefox' },
					{ id: 2, app_name: 'xterm', title: 'bash' }
				]
			});
			await settingsLoaded(page);
			await page.locator('[role=option]').first().waitFor();
			await settle(page);
			const classes = (await container(page).getAttribute('class')).split(' ');
			assert.ok(classes.includes(`theme-${colour}`), classes.join(' '));
			assert.equal(classes.filter((c) => c.startsWith('theme-')).length, 1);
			await openNewSnippet(page);
			await page.getByPlaceholder('タイトル').fill('same');
			// No caret, so the two pictures differ only if the theme class does something.
			await page.evaluate(() => document.activeElement.blur());
			await settle(page);
			shots.push(await page.screenshot());
			await screenshot(page, `theme-${colour}`);
			await close();
		}
		assert.ok(shots[0].equals(shots[1]), 'theme-zinc and theme-pink are drawn differently');
	});

	test('each font class selects its stack', async () => {
		const { page, close } = await openLauncher({});
		const found = await page.evaluate((names) => {
			const probe = document.createElement('div');
			document.body.append(probe);
			const out = {};
			for (const name of names) {
				probe.className = `font-${name}`;
				out[name] = getComputedStyle(probe).fontFamily;
			}
			probe.remove();
			return out;
		}, Object.keys(stacks));
		assert.deepEqual(found, stacks);
		await close();
	});

	for (const [family, stack] of [
		['serif', stacks.serif],
		['hack', stacks.hack],
		['comic', stacks.sans]
	]) {
		test(`font family "${family}" reaches the container, the form controls but not the monospace fields`, async () => {
			const { page, close } = await openLauncher({ settings: storedSettings({ font_family: family }) });
			await settingsLoaded(page);
			await settle(page);
			assert.ok((await container(page).getAttribute('class')).split(' ').includes(`font-${family}`));
			assert.equal((await styleOf(container(page), ['font-family']))['font-family'], stack);
			const d = await openSettings(page);
			for (const c of ['select', 'input[type=number]', 'textarea', 'button'])
				assert.equal((await styleOf(d.locator(c), ['font-family']))['font-family'], stack, c);
			await d.getByRole('button', { name: 'キャンセル' }).click();
			const n = await openNewSnippet(page);
			for (const f of ['タイトル', 'スニペット内容', 'タグ (カンマ区切り)'])
				assert.equal((await styleOf(n.getByPlaceholder(f), ['font-family']))['font-family'], stacks.mono, f);
			assert.equal(
				(await styleOf(n.getByRole('button', { name: 'OK' }), ['font-family']))['font-family'],
				stack
			);
			await close();
		});
	}

	test('base font, line height and tab width; controls take their surroundings', async () => {
		const { page, close } = await openLauncher({});
		const borderColour = await page.evaluate(() => {
			const probe = document.createElement('div');
			probe.className = 'border';
			document.body.append(probe);
			const colour = getComputedStyle(probe).borderTopColor;
			probe.remove();
			return colour;
		});
		await assertSameColour(page, borderColour, 'hsl(240 3.7% 15.9%)', 'a border without a colour of its own');
		const html = await styleOf(page.locator('html'), ['font-family', 'line-height', 'tab-size', 'font-size']);
		assert.deepEqual(html, {
			'font-family': stacks.sans,
			'line-height': '24px',
			'tab-size': '4',
			'font-size': '16px'
		});
		const inherited = await page.evaluate(() => {
			const wrap = document.createElement('div');
			wrap.style.cssText = 'font: italic 600 19px/31px serif; letter-spacing: 3px; color: rgb(1, 2, 3)';
			wrap.innerHTML = '<button>b</button><input><select><option>o</option></select><textarea></textarea>';
			document.body.append(wrap);
			const props = [
				'font-family',
				'font-size',
				'font-weight',
				'font-style',
				'line-height',
				'letter-spacing',
				'color'
			];
			const read = (el) => props.map((p) => getComputedStyle(el).getPropertyValue(p));
			const out = { wrap: read(wrap), controls: [...wrap.children].map((el) => [el.tagName, read(el)]) };
			wrap.remove();
			return out;
		});
		for (const [tag, c] of inherited.controls) {
			// Chromium holds a drop-down's line height at normal, whatever the page says.
			const expected = tag === 'SELECT' ? inherited.wrap.with(4, 'normal') : inherited.wrap;
			assert.deepEqual(c, expected, tag);
		}
		await close();
	});
});
