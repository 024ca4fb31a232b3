// The bridge script the Windows program gives the page (written by the C++
// build as build/generated/webview2_bridge_script.js), run in Chromium over
// a stand-in for WebView2's window.chrome.webview: the test plays the host,
// reading what the page posts and posting answers back.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pageRoot, startBrowser, closeBrowser } from './harness.js';

after(closeBrowser);

const scriptFile =
	process.env.KAVRI_WEBVIEW2_BRIDGE_SCRIPT ??
	join(pageRoot, '..', 'build', 'generated', 'webview2_bridge_script.js');

function bridgeScript() {
	if (!existsSync(scriptFile))
		throw new Error(
			`${scriptFile} is missing: build the C++ tree first (tools/build), or set KAVRI_WEBVIEW2_BRIDGE_SCRIPT`
		);
	return readFileSync(scriptFile, 'utf8');
}

// What WebView2 gives a page: postMessage, which hands the host a copy of a
// JSON value, and 'message' events whose source is chrome.webview itself.
function installStandIn() {
	const listeners = [];
	const webview = {
		postMessage(value) {
			window.__posted.push(JSON.parse(JSON.stringify(value)));
		},
		addEventListener(type, listener) {
			if (type === 'message') listeners.push(listener);
		},
		removeEventListener() {}
	};
	window.__posted = [];
	window.__hostPosts = (data, fromElsewhere) => {
		const source = fromElsewhere ? window : webview;
		for (const listener of listeners) listener({ data, source });
	};
	window.chrome = window.chrome ?? {};
	window.chrome.webview = webview;
}

async function openPage({ withWebview = true } = {}) {
	const context = await (await startBrowser()).newContext();
	const page = await context.newPage();
	// The page's own origin on Windows, answered here instead of by the host.
	await page.route('https://kavri.example/**', (route) =>
		route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>kavri</title>' })
	);
	if (withWebview) await page.addInitScript(installStandIn);
	await page.addInitScript({ content: bridgeScript() });
	await page.goto('https://kavri.example/');
	return { page, close: () => context.close() };
}

// Starts calls in the page; each one's outcome lands in window.__outcomes[n].
function call(page, n, kind, name, args) {
	return page.evaluate(
		([n, kind, name, args]) => {
			window.__outcomes ??= {};
			const bridge = window.__kavri;
			(kind === 'shell' ? bridge.shell(name, args) : bridge.invoke(name, args)).then(
				(value) => (window.__outcomes[n] = { resolved: value }),
				(error) => (window.__outcomes[n] = { rejected: error, type: typeof error })
			);
		},
		[n, kind, name, args]
	);
}

const outcomes = (page) =>
	page.evaluate(() => new Promise((r) => setTimeout(() => r(window.__outcomes ?? {}), 0)));
const posted = (page) => page.evaluate(() => window.__posted);
const hostPosts = (page, data, fromElsewhere = false) =>
	page.evaluate(([data, fromElsewhere]) => window.__hostPosts(data, fromElsewhere), [data, fromElsewhere]);

test('a call goes out numbered and resolves with the answer the host posts back', async () => {
	const { page, close } = await openPage();
	await call(page, 0, 'command', 'greet', { name: 'Ada' });
	await call(page, 1, 'shell', 'window.hide');
	assert.deepEqual(await posted(page), [
		{ id: 1, message: '{"kind":"command","name":"greet","args":{"name":"Ada"}}' },
		{ id: 2, message: '{"kind":"shell","name":"window.hide","args":{}}' }
	]);
	await hostPosts(page, { id: 1, answer: '{"z":1,"a":"日本"}' });
	await hostPosts(page, { id: 2, answer: 'null' });
	const settled = await outcomes(page);
	assert.deepEqual(settled[0], { resolved: { z: 1, a: '日本' } });
	assert.deepEqual(Object.keys(settled[0].resolved), ['z', 'a']);
	assert.deepEqual(settled[1], { resolved: null });
	await close();
});

test('a failure rejects the call with its text', async () => {
	const { page, close } = await openPage();
	await call(page, 0, 'command', 'search_files', { query: 'x' });
	await hostPosts(page, { id: 1, failure: 'Failed to get config path' });
	assert.deepEqual((await outcomes(page))[0], { rejected: 'Failed to get config path', type: 'string' });
	await close();
});

test('answers out of order reach the calls they answer', async () => {
	const { page, close } = await openPage();
	for (const n of [0, 1, 2]) await call(page, n, 'command', `c${n}`, { n });
	await hostPosts(page, { id: 3, answer: '"third"' });
	await hostPosts(page, { id: 1, failure: 'first failed' });
	assert.deepEqual(await outcomes(page), {
		0: { rejected: 'first failed', type: 'string' },
		2: { resolved: 'third' }
	});
	await hostPosts(page, { id: 2, answer: '"second"' });
	assert.deepEqual((await outcomes(page))[1], { resolved: 'second' });
	await close();
});

test('messages from another source, for no open call, or of another shape are ignored', async () => {
	const { page, close } = await openPage();
	await call(page, 0, 'command', 'get_settings', {});
	await hostPosts(page, { id: 1, answer: '"forged"' }, true);
	await hostPosts(page, { id: 99, answer: '"nobody asked"' });
	await hostPosts(page, 'just text');
	await hostPosts(page, null);
	await hostPosts(page, { id: '1', answer: '"id as text"' });
	assert.deepEqual(await outcomes(page), {});
	await hostPosts(page, { id: 1, answer: '"real"' });
	// A second answer to a settled call changes nothing.
	await hostPosts(page, { id: 1, failure: 'late' });
	assert.deepEqual(await outcomes(page), { 0: { resolved: 'real' } });
	await close();
});

test('without chrome.webview the page gets no bridge', async () => {
	const { page, close } = await openPage({ withWebview: false });
	assert.equal(await page.evaluate(() => typeof window.__kavri), 'undefined');
	await close();
});
