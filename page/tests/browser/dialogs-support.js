// Shared steps of the dialog and theme browser tests: reaching each dialog
// through the launcher as a user does, and reading what the page draws.

import assert from 'node:assert/strict';
import { defaultSettings } from './harness.js';

export const searchBox = (page) => page.locator('input[aria-placeholder$="検索..."]');
export const dialog = (page, name) => page.locator(`[data-dialog="${name}"]`);
export const container = (page) => page.locator('[class*="theme-"]').first();

export async function openTab(page, label) {
	await page.getByRole('button', { name: label, exact: true }).click();
}

/** Shows the snippet viewer by activating the snippet row with that title. */
export async function viewSnippet(page, title) {
	await openTab(page, 'Snippets');
	const viewer = dialog(page, 'snippet-viewer');
	// A click within 300 ms of the previous activation is dropped by the page, so try again.
	for (let i = 0; i < 5; i++) {
		await page.locator('[role=option]', { hasText: title }).first().click();
		if (
			await viewer.waitFor({ timeout: 400 }).then(
				() => true,
				() => false
			)
		)
			return viewer;
	}
	throw new Error(`the snippet viewer did not open for "${title}"`);
}

export async function openNewSnippet(page) {
	await searchBox(page).fill('> snippet');
	await dialog(page, 'new-snippet').waitFor();
	return dialog(page, 'new-snippet');
}

export async function openSettings(page) {
	await page.getByTitle('設定', { exact: true }).click();
	await dialog(page, 'settings').waitFor();
	return dialog(page, 'settings');
}

/** Computed style values of the first element matched, by CSS property name. */
export function styleOf(locator, props) {
	return locator
		.first()
		.evaluate(
			(el, names) => Object.fromEntries(names.map((n) => [n, getComputedStyle(el).getPropertyValue(n)])),
			props
		);
}

/**
 * Any CSS colour as [r, g, b, a] bytes, drawn by the page itself, so that
 * rgb(), hsl() and color-mix() results compare by what they paint.
 */
export function colourBytes(page, colours) {
	return page.evaluate((list) => {
		const canvas = document.createElement('canvas');
		canvas.width = canvas.height = 1;
		const ctx = canvas.getContext('2d', { willReadFrequently: true });
		return list.map((c) => {
			ctx.clearRect(0, 0, 1, 1);
			ctx.fillStyle = c;
			ctx.fillRect(0, 0, 1, 1);
			return [...ctx.getImageData(0, 0, 1, 1).data];
		});
	}, colours);
}

/** Asserts that two CSS colours paint the same, within rounding. */
export async function assertSameColour(page, actual, expected, what) {
	const [a, e] = await colourBytes(page, [actual, expected]);
	const close = a.every((v, i) => Math.abs(v - e[i]) <= 2);
	assert.ok(close, `${what}: ${actual} paints ${a}, expected ${expected} (${e})`);
}

/**
 * The arguments of the console errors once `n` of them have arrived with two
 * arguments each (prefix and error); they are read from the page one by one.
 */
export async function consoleErrorsAfter(consoleErrors, n, page) {
	const ready = () => consoleErrors.length >= n && consoleErrors.every((e) => e.args.length >= 2);
	for (let i = 0; i < 250 && !ready(); i++) await page.waitForTimeout(20);
	// A moment more, so that an unexpected further error shows too.
	await page.waitForTimeout(50);
	return consoleErrors.map((e) => e.args);
}

export async function focusedSelector(page) {
	return page.evaluate(() => {
		const el = document.activeElement;
		if (!el || el === document.body) return 'body';
		return `${el.tagName.toLowerCase()}${el.getAttribute('placeholder') ? `[placeholder="${el.getAttribute('placeholder')}"]` : ''}`;
	});
}

/** A full stored settings record (as the host keeps it) with some fields changed. */
export function storedSettings(changes = {}) {
	return { ...defaultSettings, search_dirs: ['/home/user/Desktop'], ...changes };
}

/** The dialog panel's box: width limit, 1.5 rem padding, 0.75 rem corners, a 1 px border, a shadow. */
export async function assertPanel(page, panel, { maxWidth, border, background }) {
	const p = await styleOf(panel, [
		'max-width',
		'padding-top',
		'padding-left',
		'border-top-left-radius',
		'border-top-width',
		'border-top-color',
		'background-color',
		'box-shadow'
	]);
	assert.equal(p['max-width'], maxWidth);
	assert.equal(p['padding-top'], '24px');
	assert.equal(p['padding-left'], '24px');
	assert.equal(p['border-top-left-radius'], '12px');
	assert.equal(p['border-top-width'], '1px');
	await assertSameColour(page, p['border-top-color'], border, 'panel border');
	await assertSameColour(page, p['background-color'], background, 'panel background');
	assert.notEqual(p['box-shadow'], 'none');
}

/** Each case: [button name, text, background, text under the pointer, background under the pointer]. */
export async function assertButtonColours(page, scope, cases) {
	for (const [name, text, bg, hoverText, hoverBg] of cases) {
		const button = scope.getByRole('button', { name });
		await page.mouse.move(0, 0);
		let s = await styleOf(button, ['color', 'background-color']);
		await assertSameColour(page, s.color, text, `${name} text`);
		await assertSameColour(page, s['background-color'], bg, `${name} background`);
		await button.hover();
		s = await styleOf(button, ['color', 'background-color']);
		await assertSameColour(page, s.color, hoverText, `${name} text under the pointer`);
		await assertSameColour(page, s['background-color'], hoverBg, `${name} background under the pointer`);
	}
}
