// When the window gains the focus, the search box takes it by way of a short
// blur, so that the web view places its caret afresh; the text, the caret's
// place and any key pressed meanwhile come through unharmed.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, openLauncher, searchBox } from './harness.js';

after(closeBrowser);

// Frames are held back until the test lets them run, so that the blur lasts
// exactly as long as the test needs; the window then gains the focus.
async function focusWindowHoldingFrames(page) {
	await page.evaluate(() => {
		window.__heldFrames = [];
		window.requestAnimationFrame = (callback) => window.__heldFrames.push(callback);
		window.dispatchEvent(new Event('focus'));
	});
}

async function runHeldFrames(page, count) {
	for (let i = 0; i < count; i++) {
		await page.evaluate(() => {
			const frames = window.__heldFrames.splice(0);
			for (const callback of frames) callback(performance.now());
		});
	}
}

const boxFocused = (page) =>
	page.evaluate(() => document.activeElement?.matches('input[aria-placeholder$="検索..."]') ?? false);

async function boxWithText(page) {
	const box = searchBox(page);
	await box.click();
	await page.keyboard.type('ab');
	await page.waitForFunction(
		() => document.querySelector('input[aria-placeholder$="検索..."]')?.value === 'ab'
	);
	await page.keyboard.press('ArrowLeft');
	return box;
}

test('the box has the focus back two frames after the window gains it, its caret where it was', async () => {
	const { page, close } = await openLauncher();
	const box = await boxWithText(page);
	await focusWindowHoldingFrames(page);
	assert.equal(await boxFocused(page), false, 'the box is blurred while the caret is placed afresh');
	await runHeldFrames(page, 2);
	assert.equal(await boxFocused(page), true);
	assert.equal(await box.inputValue(), 'ab');
	assert.deepEqual(await box.evaluate((el) => [el.selectionStart, el.selectionEnd]), [1, 1]);
	await close();
});

test('a key pressed during the blur goes into the box at the caret', async () => {
	const { page, close } = await openLauncher();
	const box = await boxWithText(page);
	await focusWindowHoldingFrames(page);
	await page.keyboard.type('x');
	await page
		.waitForFunction(
			() => document.querySelector('input[aria-placeholder$="検索..."]')?.value === 'axb',
			null,
			{
				timeout: 2000
			}
		)
		.catch(() => {});
	assert.equal(await box.inputValue(), 'axb');
	await runHeldFrames(page, 2);
	assert.equal(await boxFocused(page), true);
	assert.equal(await box.inputValue(), 'axb');
	await close();
});
