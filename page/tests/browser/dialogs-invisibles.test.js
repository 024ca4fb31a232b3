import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { closeBrowser, openLauncher, screenshot, settle } from './harness.js';
import {
	assertSameColour,
	openNewSnippet,
	openSettings,
	storedSettings,
	styleOf,
	viewSnippet
} from './dialogs-support.js';

// The overlay makes up for the text area's scrollbar, which headless
// chromium would otherwise hide; this file's browser shows them.
if (process.env.KAVRI_CHROMIUM) process.env.KAVRI_REAL_CHROMIUM = process.env.KAVRI_CHROMIUM;
process.env.KAVRI_CHROMIUM = fileURLToPath(new URL('./chromium-with-scrollbars.sh', import.meta.url));

after(closeBrowser);

const shown = storedSettings({ show_invisibles: true });
const overlayOf = (d) => d.locator('[data-invisibles-overlay]');
// What the overlay shows: its text, with each marked blank read as its mark
// (the trailing zero-width space only gives a final line feed its line).
const overlayText = (d) =>
	overlayOf(d).evaluate((el) =>
		[...el.childNodes]
			.filter((n) => n.nodeType === Node.TEXT_NODE || n.nodeType === Node.ELEMENT_NODE)
			.map((n) =>
				n.nodeType === Node.TEXT_NODE
					? n.textContent
					: getComputedStyle(n, '::after').content.replace(/^"|"$/g, '')
			)
			.join('')
			.replace(/\u200b$/, '')
	);

// Lines of many lengths around the width of the area, so that some of them
// wrap only when the scrollbar takes its share of the width, and enough of
// them for the area to scroll.
const longContent =
	Array.from({ length: 60 }, (_, i) => `${i}\t${'x y\u3000'.repeat(20 + (i % 15))}`).join('\n') + '\n\n';

const boxMetrics = [
	'padding-top',
	'padding-bottom',
	'padding-left',
	'border-top-width',
	'border-left-width',
	'border-bottom-width',
	'border-top-left-radius',
	'font-family',
	'font-size',
	'line-height',
	'letter-spacing',
	'tab-size',
	'white-space',
	'overflow-wrap'
];

async function assertLiesUnder(page, d) {
	const area = d.locator('textarea');
	const overlay = overlayOf(d);
	assert.deepEqual(
		await overlay.boundingBox(),
		await area.boundingBox(),
		'overlay and text area differ in size or place'
	);
	const [o, a] = await Promise.all([styleOf(overlay, boxMetrics), styleOf(area, boxMetrics)]);
	assert.deepEqual(o, a);
	const s = await styleOf(overlay, [
		'pointer-events',
		'overflow-x',
		'overflow-y',
		'color',
		'border-top-color'
	]);
	assert.equal(s['pointer-events'], 'none');
	assert.deepEqual([s['overflow-x'], s['overflow-y']], ['hidden', 'hidden']);
	await assertSameColour(page, s['border-top-color'], 'transparent', 'overlay border');
	await assertSameColour(page, s.color, 'hsl(240 5% 64.9% / 0.3)', 'overlay text');
	await assertSameColour(
		page,
		(await styleOf(area, ['background-color']))['background-color'],
		'transparent',
		'text area background'
	);
	// The text area lies above: the pointer reaches it, not the overlay.
	const box = await area.boundingBox();
	const hit = await page.evaluate(
		([x, y]) => document.elementFromPoint(x, y)?.tagName,
		[box.x + 40, box.y + 40]
	);
	assert.equal(hit, 'TEXTAREA');
}

async function assertScrollsAlong(page, d) {
	const area = d.locator('textarea');
	const overlay = overlayOf(d);
	const [areaHeight, overlayHeight, hasScrollbar] = await Promise.all([
		area.evaluate((el) => el.scrollHeight),
		overlay.evaluate((el) => el.scrollHeight),
		area.evaluate((el) => el.offsetWidth - el.clientWidth > 2)
	]);
	assert.ok(hasScrollbar, 'the fixture should make the text area scroll');
	// Equal heights mean every line wraps at the same place in both.
	assert.equal(overlayHeight, areaHeight);
	await area.hover();
	await page.mouse.wheel(0, 350);
	await page.waitForFunction((el) => el.scrollTop > 0, await area.elementHandle());
	await settle(page);
	assert.equal(await overlay.evaluate((el) => el.scrollTop), await area.evaluate((el) => el.scrollTop));
	await area.evaluate((el) => (el.scrollTop = el.scrollHeight));
	await settle(page);
	assert.equal(
		await overlay.evaluate((el) => el.scrollTop),
		await area.evaluate((el) => el.scrollTop),
		'at the end'
	);
	// Sideways: only a text area that does not wrap scrolls that way, so both stop wrapping here.
	await overlay.evaluate((el) => (el.style.whiteSpace = 'pre'));
	await area.evaluate((el) => (el.style.whiteSpace = 'pre'));
	await area.evaluate((el) => (el.scrollLeft = 120));
	await settle(page);
	const left = await area.evaluate((el) => el.scrollLeft);
	assert.ok(left > 0);
	assert.equal(await overlay.evaluate((el) => el.scrollLeft), left);
}

describe('invisible-character overlay', () => {
	test('viewer: marks lie under the transparent content area and follow its scrolling', async () => {
		const content = 'if (ok) {\n\tsay("こんにちは\u3000世界");  // two spaces\n}';
		const { page, close } = await openLauncher({
			settings: shown,
			snippets: [
				{ title: 'marks', content, tags: ['t'] },
				{ title: 'long', content: longContent, tags: null }
			]
		});
		await page.waitForFunction(() => window.__kavriDouble.answers.some((a) => a.name === 'get_settings'));
		let d = await viewSnippet(page, 'marks');
		assert.equal(
			await overlayText(d),
			'if\u00b7(ok)\u00b7{\n\u2192\tsay("こんにちは\u25a1世界");\u00b7\u00b7//\u00b7two\u00b7spaces\n}'
		);
		assert.equal(await d.locator('textarea').inputValue(), content);
		await assertLiesUnder(page, d);
		await screenshot(page, 'dialog-snippet-viewer-invisibles');
		await d.getByRole('button', { name: '閉じる' }).click();
		d = await viewSnippet(page, 'long');
		await assertScrollsAlong(page, d);
		await close();
	});

	test('new snippet: the overlay follows every edit and the scrolling', async () => {
		const { page, close } = await openLauncher({ settings: shown });
		await page.waitForFunction(() => window.__kavriDouble.answers.some((a) => a.name === 'get_settings'));
		const d = await openNewSnippet(page);
		const area = d.getByPlaceholder('スニペット内容');
		await area.focus();
		await page.keyboard.type('x y');
		assert.equal(await overlayText(d), 'x\u00b7y');
		await page.keyboard.insertText('\t\u3000z');
		assert.equal(await overlayText(d), 'x\u00b7y\u2192\t\u25a1z');
		await page.keyboard.press('Backspace');
		await page.keyboard.press('Backspace');
		assert.equal(await overlayText(d), 'x\u00b7y\u2192\t');
		await assertLiesUnder(page, d);
		await area.fill(
			'const greeting = "こんにちは\u3000世界";\n\nfunction greet(name) {\n\treturn `${greeting}, ${name}!`;  \n}\n'
		);
		await screenshot(page, 'dialog-new-snippet-invisibles');
		await area.fill(longContent);
		await settle(page);
		await assertScrollsAlong(page, d);
		await close();
	});

	test('a tab reaches the same stop as in the text area, one stop further when the arrow fills the last column', async () => {
		const { page, close } = await openLauncher({ settings: shown });
		await page.waitForFunction(() => window.__kavriDouble.answers.some((a) => a.name === 'get_settings'));
		const d = await openNewSnippet(page);
		await d.getByPlaceholder('スニペット内容').fill('ab\tX\nabc\tY\n\u3000 Z');
		// Columns from the overlay's text edge, in widths of one character.
		const columns = await overlayOf(d).evaluate((el) => {
			const range = document.createRange();
			const edge =
				el.getBoundingClientRect().left +
				parseFloat(getComputedStyle(el).borderLeftWidth) +
				parseFloat(getComputedStyle(el).paddingLeft);
			const width = (text) => {
				const probe = document.createElement('span');
				probe.textContent = text;
				el.append(probe);
				const w = probe.getBoundingClientRect().width;
				probe.remove();
				return w;
			};
			const ch = width('a');
			const at = (letter) => {
				for (const node of el.childNodes) {
					const i = node.nodeType === Node.TEXT_NODE ? node.textContent.indexOf(letter) : -1;
					if (i < 0) continue;
					range.setStart(node, i);
					range.setEnd(node, i + 1);
					return (range.getBoundingClientRect().left - edge) / ch;
				}
			};
			const round = (v) => Math.round(v * 10) / 10;
			return [round(at('X')), round(at('Y')), round(at('Z')), round(width('\u3000 ') / ch)];
		});
		const [x, y, z, blanks] = columns;
		assert.deepEqual([x, y], [4, 8]);
		// The marked blanks before Z keep the width of the blanks themselves.
		assert.equal(z, blanks);
		await close();
	});

	test('the check box switches the overlays, and off restores the backgrounds; キャンセル does not undo it', async () => {
		const { page, close } = await openLauncher({ snippets: [{ title: 's', content: 'a b', tags: null }] });
		await page.waitForFunction(() => window.__kavriDouble.answers.some((a) => a.name === 'get_settings'));
		const setInvisibles = async (on) => {
			const settings = await openSettings(page);
			await settings.getByRole('checkbox').setChecked(on);
			await settings.getByRole('button', { name: 'キャンセル' }).click();
		};
		const viewerBackground = async (viewer) =>
			(await styleOf(viewer.locator('textarea'), ['background-color']))['background-color'];

		await setInvisibles(true);
		let viewer = await viewSnippet(page, 's');
		assert.equal(await overlayOf(viewer).count(), 1);
		await assertSameColour(page, await viewerBackground(viewer), 'transparent', 'on');
		await viewer.getByRole('button', { name: '閉じる' }).click();

		await setInvisibles(false);
		viewer = await viewSnippet(page, 's');
		assert.equal(await overlayOf(viewer).count(), 0);
		await assertSameColour(page, await viewerBackground(viewer), 'rgb(0 0 0 / 0.5)', 'off');
		await viewer.getByRole('button', { name: '閉じる' }).click();

		await setInvisibles(true);
		const d = await openNewSnippet(page);
		assert.equal(await overlayOf(d).count(), 1);
		await close();
	});

	test('without show invisibles the new-snippet area has the page background and no overlay', async () => {
		const { page, close } = await openLauncher({});
		const d = await openNewSnippet(page);
		assert.equal(await overlayOf(d).count(), 0);
		await assertSameColour(
			page,
			(await styleOf(d.locator('textarea'), ['background-color']))['background-color'],
			'hsl(240 10% 3.9%)',
			'off'
		);
		await close();
	});
});
