// Browser-test harness: serves the built page and opens it in Debian's
// chromium with the in-memory host double (host-double.js) standing in for
// the host.
//
// Usage (node's test runner, `npm run test:browser`):
//
//   import { test, after } from 'node:test';
//   import assert from 'node:assert/strict';
//   import { openLauncher, closeBrowser } from './harness.js';
//   after(closeBrowser);
//
//   test('lists the windows', async () => {
//     const { page, host, consoleErrors, close } = await openLauncher({
//       windows: [{ id: 1, app_name: 'Firefox', title: 'Mozilla' }],
//       delay: { app_get_open_windows: 50 },      // optional: ms, or [ms, ...] per call
//       fail: { open_target: 'no handler' },      // optional: reject with this text
//     });
//     await page.locator('[role=option]').first().waitFor();
//     assert.equal(await host.count('app_get_open_windows'), 1);
//     await close();
//   });
//
// openLauncher(state, { path = '/', viewport = 1100x700, colorScheme, beforeLoad }) returns
//   page           the Playwright page, loaded and with the search box present (path '/')
//   host           { calls(name?), count(name), set(partial), get(expr), waitForCount(name, n),
//                    waitForAnswers(name, n) }
//                  calls() gives [{ kind, name, args, at }]; get('clipboardText') reads a double field
//   consoleErrors  [{ text, args }] of console.error calls (args as JSON values) and page errors
//   close()        closes the page's context
// Helpers: searchBox(page), rows(page) -> [{ index, count, key, text, selected, ariaSelected }], rowKeys(page),
//   selectedIndex(page), waitForRowKeys(page, keys), settle(page), screenshot(page, name).
//
// The page comes from KAVRI_PAGE_BUILD when set; otherwise the harness builds
// it once into a temp folder keyed by a hash of the page sources, so that test
// files running in parallel share one build. Screenshots go to page/build/.

import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { installHostDouble } from './host-double.js';

export const pageRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
/** The settings the page assumes before it has loaded any, as the page itself has them. */
export const defaultSettings = JSON.parse(
	readFileSync(join(pageRoot, 'src/lib/default-settings.json'), 'utf8')
);
export const screenshotDir = join(pageRoot, 'build', 'screenshots');

// ---- build -----------------------------------------------------------------

function listFiles(dir) {
	if (!existsSync(dir)) return [];
	return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
		const p = join(dir, e.name);
		return e.isDirectory() ? listFiles(p) : [p];
	});
}

function sourceHash() {
	const hash = createHash('sha256');
	const inputs = [
		...listFiles(join(pageRoot, 'src')),
		...listFiles(join(pageRoot, 'static')),
		...['package.json', 'svelte.config.js', 'vite.config.ts'].map((f) => join(pageRoot, f))
	].sort();
	for (const file of inputs) {
		if (file.endsWith('.spec.ts')) continue;
		hash.update(file.slice(pageRoot.length));
		hash.update(readFileSync(file));
	}
	return hash.digest('hex').slice(0, 16);
}

function sleep(ms) {
	return new Promise((r) => setTimeout(r, ms));
}

/** The folder of the built page (KAVRI_PAGE_BUILD, or a build of the current sources). */
export async function builtPage() {
	if (process.env.KAVRI_PAGE_BUILD) return resolve(process.env.KAVRI_PAGE_BUILD);
	const base = join(tmpdir(), 'kavri-page-tests');
	const key = sourceHash();
	const out = join(base, key);
	const done = join(out, '.complete');
	const lock = join(base, `${key}.lock`);
	mkdirSync(base, { recursive: true });
	for (;;) {
		if (existsSync(done)) return out;
		try {
			mkdirSync(lock);
		} catch {
			// Another test process is building the same sources; a lock older
			// than ten minutes is left over from a killed run.
			if (Date.now() - statSync(lock, { throwIfNoEntry: false })?.mtimeMs > 600_000)
				rmSync(lock, { recursive: true, force: true });
			await sleep(250);
			continue;
		}
		try {
			if (existsSync(done)) return out;
			rmSync(out, { recursive: true, force: true });
			const run = spawnSync('npx', ['vite', 'build', '--logLevel', 'error'], {
				cwd: pageRoot,
				env: { ...process.env, KAVRI_PAGE_OUT: out },
				encoding: 'utf8'
			});
			if (run.status !== 0) throw new Error(`page build failed:\n${run.stdout}\n${run.stderr}`);
			writeFileSync(done, '');
			return out;
		} finally {
			rmSync(lock, { recursive: true, force: true });
		}
	}
}

// ---- server ------------------------------------------------------------------

const contentTypes = {
	'.html': 'text/html; charset=utf-8',
	'.js': 'text/javascript',
	'.css': 'text/css',
	'.json': 'application/json',
	'.png': 'image/png',
	'.svg': 'image/svg+xml'
};

// Resolves a request path the way the host does: the file itself, then
// ".html", then "/index.html", then the root index.html.
function resolveAsset(root, urlPath) {
	let path = decodeURIComponent(urlPath.split('?')[0]).replace(/\/$/, '');
	const key = path === '' ? 'index.html' : path.replace(/^\//, '');
	for (const candidate of [key, `${key}.html`, `${key}/index.html`, 'index.html']) {
		const file = normalize(join(root, candidate));
		if (!file.startsWith(root + sep)) continue;
		if (existsSync(file) && statSync(file).isFile()) return file;
	}
	return null;
}

let server;
async function serve() {
	if (server) return server;
	const root = await builtPage();
	server = (async () => {
		const http = createServer((req, res) => {
			const file = resolveAsset(root, req.url ?? '/');
			if (!file) {
				res.writeHead(404).end();
				return;
			}
			res.writeHead(200, { 'content-type': contentTypes[extname(file)] ?? 'application/octet-stream' });
			res.end(readFileSync(file));
		});
		await new Promise((r) => http.listen(0, '127.0.0.1', r));
		http.unref();
		return { http, origin: `http://127.0.0.1:${http.address().port}`, root };
	})();
	return server;
}

// ---- browser -----------------------------------------------------------------

function chromiumPath() {
	if (process.env.KAVRI_CHROMIUM) return process.env.KAVRI_CHROMIUM;
	for (const name of ['chromium', 'chromium-browser']) {
		try {
			return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
		} catch {
			// try the next name
		}
	}
	throw new Error('chromium not found on PATH (or set KAVRI_CHROMIUM)');
}

let browser;
export async function startBrowser() {
	if (!browser) {
		const args = [
			'--disable-gpu',
			'--disable-quic',
			'--no-first-run',
			'--disable-background-networking',
			'--disable-component-update',
			'--disable-sync'
		];
		browser = chromium.launch({
			executablePath: chromiumPath(),
			headless: true,
			args,
			// Chromium refuses to start as root with its sandbox on.
			chromiumSandbox: process.getuid?.() !== 0
		});
	}
	return browser;
}

export async function closeBrowser() {
	if (browser) await (await browser).close();
	browser = undefined;
	if (server) (await server).http.close();
	server = undefined;
}

// ---- page ----------------------------------------------------------------------

export async function openLauncher(state = {}, options = {}) {
	const { path = '/', viewport = { width: 1100, height: 700 }, colorScheme = 'dark', beforeLoad } = options;
	const { origin } = await serve();
	const context = await (await startBrowser()).newContext({ viewport, colorScheme });
	const page = await context.newPage();
	const consoleErrors = [];
	page.on('console', async (msg) => {
		if (msg.type() !== 'error') return;
		const entry = { text: msg.text(), args: [] };
		consoleErrors.push(entry);
		for (const arg of msg.args()) entry.args.push(await arg.jsonValue().catch(() => String(arg)));
	});
	page.on('pageerror', (err) =>
		consoleErrors.push({ text: String(err), args: [String(err)], uncaught: true })
	);
	await page.addInitScript({
		content: `(${installHostDouble})(${JSON.stringify(state)}, ${JSON.stringify(defaultSettings)});`
	});
	if (beforeLoad) await beforeLoad(page);
	await page.goto(origin + path);
	if (path === '/') await searchBox(page).waitFor();
	const host = {
		calls: (name) =>
			page.evaluate((n) => window.__kavriDouble.calls.filter((c) => !n || c.name === n), name ?? null),
		count: (name) => page.evaluate((n) => window.__kavriDouble.count(n), name),
		set: (partial) => page.evaluate((p) => window.__kavriDouble.set(p), partial),
		get: (field) => page.evaluate((f) => window.__kavriDouble[f], field),
		waitForCount: (name, n) =>
			page.waitForFunction(([nm, k]) => window.__kavriDouble.count(nm) >= k, [name, n]),
		// A call is counted when it is made; its effect on the double comes with the answer.
		waitForAnswers: (name, n) =>
			page.waitForFunction(
				([nm, k]) => window.__kavriDouble.answers.filter((a) => a.name === nm).length >= k,
				[name, n]
			)
	};
	return { page, host, consoleErrors, close: () => context.close() };
}

/** The launcher's search box (every tab's placeholder ends in "検索..."). */
export function searchBox(page) {
	return page.locator('input[aria-placeholder$="検索..."]');
}

/**
 * The rows of the result list that are in the page (long lists draw only the
 * rows near the view): position in the whole list, key, text, selection marks.
 */
export function rows(page) {
	return page.$$eval('[role=listbox] [role=option]', (els) =>
		els.map((el) => ({
			index: Number(el.getAttribute('aria-posinset')) - 1,
			count: Number(el.getAttribute('aria-setsize')),
			key: el.getAttribute('data-value'),
			text: el.textContent.trim().replace(/\s+/g, ' '),
			selected: el.hasAttribute('data-selected'),
			ariaSelected: el.getAttribute('aria-selected')
		}))
	);
}

/** The keys of the drawn rows. */
export async function rowKeys(page) {
	return (await rows(page)).map((r) => r.key);
}

/** The position in the whole list of the selected row, -1 when none is drawn selected. */
export async function selectedIndex(page) {
	return (await rows(page)).find((r) => r.selected)?.index ?? -1;
}

/**
 * Waits until the list holds exactly `keys`: as many rows in all, and every
 * row in the page carrying the key of its position (at least the first row drawn).
 */
export async function waitForRowKeys(page, keys, timeout = 5000) {
	await page.waitForFunction(
		(want) => {
			const drawn = [...document.querySelectorAll('[role=listbox] [role=option]')];
			if (want.length === 0) return drawn.length === 0;
			return (
				drawn.length > 0 &&
				drawn[0].getAttribute('aria-posinset') === '1' &&
				drawn.every(
					(el) =>
						el.getAttribute('aria-setsize') === String(want.length) &&
						el.getAttribute('data-value') === want[Number(el.getAttribute('aria-posinset')) - 1]
				)
			);
		},
		keys,
		{ timeout }
	);
}

/** Waits for `ms` of page time. */
export function pause(page, ms) {
	return page.waitForTimeout(ms);
}

/** Saves a screenshot of the page under page/build/screenshots/NAME.png. */
export async function screenshot(page, name) {
	mkdirSync(screenshotDir, { recursive: true });
	const file = join(screenshotDir, `${name}.png`);
	await page.screenshot({ path: file });
	return file;
}

/** Waits for pending page work: two animation frames and a macrotask. */
export async function settle(page) {
	await page.evaluate(
		() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0))))
	);
}
