// Rows' icons after the window moves to a monitor of another scale: the page
// asks for them again at the new scale and fetches the rows again, and the
// icon already shown stays until the new one has come.
//
// Chromium's emulated scale changes devicePixelRatio and what a resolution
// query matches, but tells no query list that was made before it; a browser
// moved to another monitor does. So the test tells the page's own query
// list, as the browser would, once the scale has changed.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, openLauncher, pause } from './harness.js';

after(closeBrowser);

const icon = 'icon/00000000000000a1.png';

// Answers icon requests as the host does: a picture of the row's size times
// the scale asked for, cached for good; the new scale's comes late.
async function serveIcons(page, requests) {
	await page.addInitScript(() => {
		const made = (window.__resolutionQueries = []);
		const matchMedia = window.matchMedia.bind(window);
		window.matchMedia = (query) => {
			const list = matchMedia(query);
			if (query.includes('resolution')) made.push(list);
			return list;
		};
	});
	await page.route('**/icon/**', async (route) => {
		const url = new URL(route.request().url());
		requests.push(url.pathname + url.search);
		const scale = Number(url.searchParams.get('scale') ?? '1');
		const side = Math.round(20 * scale);
		if (scale !== 1) await new Promise((r) => setTimeout(r, 300));
		await route.fulfill({
			status: 200,
			contentType: 'image/svg+xml',
			headers: { 'cache-control': 'max-age=31536000, immutable' },
			body: `<svg xmlns="http://www.w3.org/2000/svg" width="${side}" height="${side}"><rect width="${side}" height="${side}" fill="red"/></svg>`
		});
	});
}

function shownIcon(page) {
	return page.evaluate(() => {
		const img = document.querySelector('img.row-icon');
		return img
			? {
					src: img.getAttribute('src'),
					width: img.complete ? img.naturalWidth : 0,
					hidden: img.classList.contains('hidden')
				}
			: null;
	});
}

test('a change of scale asks for the rows icons again at the new scale', async () => {
	const requests = [];
	const { page, host, consoleErrors, close } = await openLauncher(
		{ windows: [{ id: 1, app_name: 'Files', title: 'Home', icon }] },
		{ beforeLoad: (p) => serveIcons(p, requests) }
	);
	await page.waitForFunction(() => {
		const img = document.querySelector('img.row-icon');
		return img && img.complete && img.naturalWidth > 0 && !img.classList.contains('hidden');
	});
	assert.deepEqual(await shownIcon(page), { src: `${icon}?scale=1`, width: 20, hidden: false });
	const fetched = await host.count('app_get_open_windows');

	const cdp = await page.context().newCDPSession(page);
	await cdp.send('Emulation.setDeviceMetricsOverride', {
		width: 1100,
		height: 700,
		deviceScaleFactor: 2,
		mobile: false
	});
	const told = await page.evaluate(() => {
		const list = window.__resolutionQueries.at(-1);
		if (!list || list.matches) return false;
		list.dispatchEvent(new Event('change'));
		return true;
	});
	assert.ok(told, 'the page watches a query of its former resolution, which no longer matches');
	await page.waitForFunction(
		(address) => document.querySelector('img.row-icon')?.getAttribute('src') === address,
		`${icon}?scale=2`
	);
	// While the new one is on its way, the row keeps the icon it had.
	const meanwhile = await shownIcon(page);
	assert.equal(meanwhile.hidden, false, JSON.stringify(meanwhile));
	await page.waitForFunction(() => document.querySelector('img.row-icon')?.naturalWidth === 40);
	assert.deepEqual(await shownIcon(page), { src: `${icon}?scale=2`, width: 40, hidden: false });
	assert.deepEqual(requests, [`/${icon}?scale=1`, `/${icon}?scale=2`]);
	assert.ok(
		(await host.count('app_get_open_windows')) > fetched,
		'the rows are fetched again, for a host whose paths change with the scale'
	);
	assert.deepEqual(consoleErrors, []);
	await close();
});

// WebView2's chrome.webview as the page sees it: 'message' events whose
// source is chrome.webview itself, or a forgery from the page's window.
function installWebviewStandIn() {
	const listeners = [];
	window.chrome = window.chrome ?? {};
	window.chrome.webview = {
		postMessage() {},
		addEventListener(type, listener) {
			if (type === 'message') listeners.push(listener);
		},
		removeEventListener(type, listener) {
			const at = listeners.indexOf(listener);
			if (at >= 0) listeners.splice(at, 1);
		}
	};
	window.__hostPosts = (data, fromElsewhere) => {
		const source = fromElsewhere ? window : window.chrome.webview;
		for (const listener of [...listeners]) listener({ data, source });
	};
}

test('the host saying the icons were made again fetches the rows again', async () => {
	const { page, host, consoleErrors, close } = await openLauncher(
		{ windows: [{ id: 1, app_name: 'Files', title: 'Home', icon }] },
		{ beforeLoad: (p) => p.addInitScript(installWebviewStandIn) }
	);
	await page.locator('[role=option]').first().waitFor();
	await pause(page, 100);
	const fetched = await host.count('app_get_open_windows');

	for (const [data, fromElsewhere] of [
		[{ icons_changed: true }, true],
		[{ icons_changed: 'yes' }, false],
		[{ settle: 1 }, false]
	])
		await page.evaluate(([d, e]) => window.__hostPosts(d, e), [data, fromElsewhere]);
	await pause(page, 200);
	assert.equal(
		await host.count('app_get_open_windows'),
		fetched,
		'a forged or other message fetches nothing'
	);

	await page.evaluate(() => window.__hostPosts({ icons_changed: true }, false));
	await host.waitForCount('app_get_open_windows', fetched + 1);
	assert.deepEqual(consoleErrors, []);
	await close();
});
