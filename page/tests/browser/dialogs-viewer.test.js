import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, openLauncher, screenshot, settle } from './harness.js';
import {
	assertSameColour,
	consoleErrorsAfter,
	focusedSelector,
	searchBox,
	styleOf,
	viewSnippet,
	assertPanel,
	assertButtonColours
} from './dialogs-support.js';

after(closeBrowser);

const snippets = [
	{ title: '挨拶', content: 'こんにちは\tworld\u3000です  end', tags: ['メール', 'greeting', 'ja'] },
	{ title: 'no tags', content: 'plain', tags: null },
	{ title: 'empty tags', content: 'plain', tags: [] },
	{ title: 'twin', content: 'first', tags: null },
	{ title: 'twin', content: 'second', tags: null }
];

describe('snippet viewer', () => {
	test('shows title, unchanged content read-only, tags in order, and does not take the focus', async () => {
		const { page, close } = await openLauncher({ snippets });
		const viewer = await viewSnippet(page, '挨拶');
		const before = await focusedSelector(page);
		assert.equal(await viewer.locator('h2').textContent(), '挨拶');
		const area = viewer.locator('textarea');
		assert.equal(await area.inputValue(), snippets[0].content);
		assert.equal(await area.getAttribute('readonly'), '');
		assert.deepEqual(await viewer.locator('[data-snippet-tags] > span').allTextContents(), [
			'メール',
			'greeting',
			'ja'
		]);
		assert.deepEqual(await viewer.locator('button').allTextContents(), ['削除', '閉じる', 'コピー']);
		assert.equal(await viewer.getByRole('button', { name: '削除' }).getAttribute('title'), '削除');
		assert.ok(!before.startsWith('textarea') && !before.startsWith('button'), `focus moved to ${before}`);
		await screenshot(page, 'dialog-snippet-viewer');
		await close();
	});

	for (const title of ['no tags', 'empty tags']) {
		test(`"${title}" shows no tag row`, async () => {
			const { page, close } = await openLauncher({ snippets });
			const viewer = await viewSnippet(page, title);
			assert.equal(await viewer.locator('[data-snippet-tags]').count(), 0);
			await close();
		});
	}

	test('Escape with the focus still in the search box leaves the viewer open', async () => {
		const { page, close } = await openLauncher({ snippets });
		const viewer = await viewSnippet(page, '挨拶');
		await page.keyboard.press('Escape');
		await settle(page);
		assert.equal(await viewer.count(), 1);
		await close();
	});

	// Wherever the focus is inside the viewer, a clicked コピー included.
	for (const [where, reach] of [
		['the content area', (v) => v.locator('textarea').click()],
		['閉じる', (v) => v.getByRole('button', { name: '閉じる' }).focus()],
		['a clicked コピー', (v) => v.getByRole('button', { name: 'コピー' }).click()]
	]) {
		test(`Escape on ${where} closes the viewer and never reaches the page`, async () => {
			const { page, host, close } = await openLauncher({ snippets });
			const viewer = await viewSnippet(page, '挨拶');
			await reach(viewer);
			await page.keyboard.press('Escape');
			await settle(page);
			assert.equal(await viewer.count(), 0);
			assert.equal(await host.get('hidden'), false, 'the launcher window was hidden');
			assert.equal(await host.count('window.hide'), 0);
			await close();
		});
	}

	test('a click on the dark layer does nothing; 閉じる closes without a call', async () => {
		const { page, host, close } = await openLauncher({ snippets });
		const viewer = await viewSnippet(page, 'no tags');
		const callsBefore = (await host.calls()).length;
		await page.mouse.click(5, 5);
		await settle(page);
		assert.equal(await viewer.count(), 1);
		await viewer.getByRole('button', { name: '閉じる' }).click();
		await settle(page);
		assert.equal(await viewer.count(), 0);
		assert.equal((await host.calls()).length, callsBefore);
		await close();
	});

	test('copy writes the content unchanged and leaves viewer and window as they are', async () => {
		const { page, host, consoleErrors, close } = await openLauncher({ snippets });
		const viewer = await viewSnippet(page, '挨拶');
		await viewer.getByRole('button', { name: 'コピー' }).click();
		await host.waitForAnswers('clipboard.writeText', 1);
		await settle(page);
		assert.equal(await host.get('clipboardText'), snippets[0].content);
		assert.equal(await viewer.count(), 1);
		assert.equal(await host.count('window.hide'), 0);
		assert.deepEqual(consoleErrors, []);
		await close();
	});

	test('a failed copy logs "Copy failed:" with the error and nothing else', async () => {
		const { page, host, consoleErrors, close } = await openLauncher({
			snippets,
			fail: { 'clipboard.writeText': 'clipboard busy' }
		});
		const viewer = await viewSnippet(page, 'no tags');
		await viewer.getByRole('button', { name: 'コピー' }).click();
		assert.deepEqual(await consoleErrorsAfter(consoleErrors, 1, page), [['Copy failed:', 'clipboard busy']]);
		assert.equal(await viewer.count(), 1);
		assert.equal(await host.count('window.hide'), 0);
		await close();
	});

	test('delete sends the title once, closes the viewer and lists the snippets again', async () => {
		const { page, host, consoleErrors, close } = await openLauncher({ snippets });
		const viewer = await viewSnippet(page, 'twin');
		const fetches = await host.count('get_snippets');
		await viewer.getByRole('button', { name: '削除' }).click();
		await viewer.waitFor({ state: 'detached' });
		assert.deepEqual(
			(await host.calls('delete_snippet')).map((c) => c.args),
			[{ title: 'twin' }]
		);
		await host.waitForCount('get_snippets', fetches + 1);
		await page.waitForFunction(() => !document.body.textContent.includes('twin'));
		assert.equal(await page.locator('[role=option]').count(), 3);
		assert.deepEqual(consoleErrors, []);
		await close();
	});

	test('a failed delete logs "Delete failed:" and keeps the viewer open', async () => {
		const { page, host, consoleErrors, close } = await openLauncher({
			snippets,
			fail: { delete_snippet: 'Failed to get config path' }
		});
		const viewer = await viewSnippet(page, '挨拶');
		const fetches = await host.count('get_snippets');
		await viewer.getByRole('button', { name: '削除' }).click();
		assert.deepEqual(await consoleErrorsAfter(consoleErrors, 1, page), [
			['Delete failed:', 'Failed to get config path']
		]);
		assert.equal(await viewer.count(), 1);
		assert.equal(
			await viewer
				.locator('[data-dialog-error]')
				.textContent()
				.then((t) => t.trim()),
			'削除できませんでした: Failed to get config path'
		);
		assert.equal(await host.count('get_snippets'), fetches);
		await close();
	});

	test('while open, page keys and the wheel do nothing', async () => {
		const { page, host, close } = await openLauncher({ snippets });
		const viewer = await viewSnippet(page, '挨拶');
		await viewer.locator('textarea').click();
		await page.keyboard.press('Tab');
		await page.mouse.wheel(0, 300);
		await settle(page);
		assert.equal(await searchBox(page).getAttribute('aria-placeholder'), 'スニペットを検索...');
		assert.equal(await host.count('window.hide'), 0);
		await close();
	});

	test('draws layer, panel, content area, chips and buttons at their sizes and colours', async () => {
		const { page, close } = await openLauncher({ snippets });
		const viewer = await viewSnippet(page, '挨拶');
		const layer = await styleOf(viewer, [
			'position',
			'z-index',
			'background-color',
			'padding-left',
			'padding-right'
		]);
		assert.equal(layer.position, 'fixed');
		assert.equal(layer['padding-left'], '16px');
		assert.equal(layer['padding-right'], '16px');
		await assertSameColour(page, layer['background-color'], 'rgb(0 0 0 / 0.5)', 'layer');
		const box = await viewer.boundingBox();
		assert.deepEqual([box.x, box.y, box.width, box.height], [0, 0, 1100, 700]);

		const panel = viewer.getByRole('dialog');
		await assertPanel(page, panel, { maxWidth: '896px', border: '#333', background: '#1e1e1e' });
		const pb = await panel.boundingBox();
		assert.equal(pb.width, 896);
		assert.ok(
			Math.abs(pb.x + pb.width / 2 - 550) < 1 && Math.abs(pb.y + pb.height / 2 - 350) < 1,
			'panel not centred'
		);

		const t = await styleOf(viewer.locator('textarea'), [
			'min-height',
			'resize',
			'font-family',
			'font-size',
			'color',
			'padding-top',
			'padding-left',
			'border-top-width',
			'border-top-color',
			'border-top-left-radius',
			'background-color',
			'outline-style',
			'tab-size',
			'width'
		]);
		assert.equal(t['min-height'], '400px');
		assert.equal(t.resize, 'vertical');
		assert.match(t['font-family'], /^Menlo, Monaco, Consolas, "Liberation Mono", "Courier New", monospace$/);
		assert.equal(t['font-size'], '14px');
		assert.equal(t['padding-top'], '8px');
		assert.equal(t['padding-left'], '12px');
		assert.equal(t['border-top-width'], '1px');
		assert.notEqual(t['border-top-left-radius'], '0px');
		assert.equal(t['tab-size'], '4');
		assert.equal(t.width, '846px');
		await assertSameColour(page, t['border-top-color'], '#333', 'content border');
		await assertSameColour(page, t['background-color'], 'rgb(0 0 0 / 0.5)', 'content background');
		await assertSameColour(page, t.color, 'hsl(0 0% 98%)', 'content text');
		await viewer.locator('textarea').click();
		assert.equal((await styleOf(viewer.locator('textarea'), ['outline-style']))['outline-style'], 'none');
		assert.equal((await styleOf(viewer.locator('textarea'), ['box-shadow']))['box-shadow'], 'none');

		const chip = await styleOf(viewer.locator('[data-snippet-tags] > span'), [
			'font-size',
			'font-weight',
			'color',
			'background-color',
			'padding-left',
			'padding-top',
			'border-top-left-radius'
		]);
		assert.equal(chip['font-size'], '12px');
		assert.equal(chip['font-weight'], '600');
		assert.equal(chip['padding-left'], '10px');
		assert.equal(chip['padding-top'], '2px');
		assert.notEqual(chip['border-top-left-radius'], '0px');
		await assertSameColour(page, chip.color, 'hsl(0 0% 98%)', 'chip text');
		await assertSameColour(page, chip['background-color'], 'hsl(240 3.7% 15.9%)', 'chip background');
		assert.equal((await styleOf(viewer.locator('[data-snippet-tags]'), ['column-gap']))['column-gap'], '8px');

		// Spacing: heading 1 rem above the content, content, tags and buttons 1 rem apart, buttons padded 0.5 rem more.
		const [h, area, tags, del] = await Promise.all([
			viewer.locator('h2').boundingBox(),
			viewer.locator('textarea').boundingBox(),
			viewer.locator('[data-snippet-tags]').boundingBox(),
			viewer.getByRole('button', { name: '削除' }).boundingBox()
		]);
		assert.equal(Math.round(area.y - (h.y + h.height)), 16);
		assert.equal(Math.round(tags.y - (area.y + area.height)), 16);
		assert.equal(Math.round(del.y - (tags.y + tags.height)), 24);
		assert.equal(Math.round(del.x), Math.round(pb.x + 25), 'delete button not at the left');
		const [closeBtn, copyBtn] = await Promise.all([
			viewer.getByRole('button', { name: '閉じる' }).boundingBox(),
			viewer.getByRole('button', { name: 'コピー' }).boundingBox()
		]);
		assert.equal(Math.round(copyBtn.x - (closeBtn.x + closeBtn.width)), 8);
		assert.equal(
			Math.round(copyBtn.x + copyBtn.width),
			Math.round(pb.x + pb.width - 25),
			'copy button not at the right'
		);
		const icons = await viewer
			.locator('button svg')
			.evaluateAll((els) =>
				els.map((e) => [e.getBoundingClientRect().width, e.getBoundingClientRect().height])
			);
		assert.deepEqual(icons, [
			[16, 16],
			[16, 16]
		]);
		await close();
	});

	test('button colours, at rest and under the pointer', async () => {
		const { page, close } = await openLauncher({ snippets });
		const viewer = await viewSnippet(page, '挨拶');
		const cases = [
			['削除', '#f87171', 'transparent', '#fca5a5', '#ef44441a'],
			['閉じる', '#d4d4d8', 'transparent', '#f4f4f5', '#27272a'],
			['コピー', '#18181b', '#f4f4f5', '#18181b', '#e4e4e7']
		];
		await assertButtonColours(page, viewer, cases);
		await close();
	});
});
