// Page benchmark, run by hand: `npm run bench` (or KAVRI_PAGE_BUILD=dir node tests/bench/page_bench.js).
//
// 1. Keystroke to rows drawn: on the Apps tab with 200 open windows and on the
//    Snippets tab with 5,000 snippets, the time from the input event of the
//    search box to the new rows being in the page and laid out (a forced
//    layout; the wait for the display's next frame is not counted). The host
//    double answers on the next task, as the real host does. Aim: under 16 ms.
//    Beside it, the page's script time per key press (the browser's own
//    ScriptDuration metric over the keystrokes, divided by their number):
//    matching 5,000 snippets, or 200 windows with 1,000 application-like
//    rows or with 1,000 installed applications, aims at under 4 ms.
// 2. The total brotli size of the built page as the host embeds it (aim: under 150 KB).
//
// Figures only; nothing here passes or fails.

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import {
	builtPage,
	closeBrowser,
	openLauncher,
	searchBox,
	settle,
	waitForRowKeys
} from '../browser/harness.js';

const words = ['alpha', 'beta', 'gamma', 'delta', 'メモ', '会議', 'report', 'mail', 'draft', 'notes'];

function windows(n) {
	return Array.from({ length: n }, (_, i) => ({
		id: 1000 + i,
		app_name: ['Firefox', 'Code', 'xterm', 'Files', 'Slack'][i % 5],
		title: `${words[i % words.length]} window ${i} ${words[(i * 7) % words.length]}`
	}));
}

// Names like those of installed applications, for the Apps tab's larger list.
const appNames = [
	'Mousepad',
	'Visual Studio Code',
	'Windows Terminal',
	'メモ帳',
	'カメラ',
	'ｶﾞｲﾄﾞ',
	'LibreOffice Writer'
];

function appLike(n) {
	return Array.from({ length: n }, (_, i) => ({
		id: 5000 + i,
		app_name: `${appNames[i % appNames.length]} ${i}`,
		title: `${appNames[(i * 3) % appNames.length]} ${words[i % words.length]} ${i}`
	}));
}

// Installed applications as the host lists them: a name, other texts, no icon.
function installed(n) {
	return Array.from({ length: n }, (_, i) => ({
		id: `app${i}.desktop`,
		name: `${appNames[i % appNames.length]} ${i}`,
		texts: [`${words[i % words.length]} tool`, `prog${i}`],
		icon: null
	}));
}

function snippets(n) {
	return Array.from({ length: n }, (_, i) => ({
		title: `${words[i % words.length]} snippet ${i}`,
		content: `${words[(i * 3) % words.length]} body text number ${i}\nsecond line`,
		tags: i % 4 === 0 ? null : [words[(i * 5) % words.length], 'tag']
	}));
}

// Types each query in turn (replacing the previous one by a single key press)
// and times key press -> rows drawn, inside the page.
async function timeKeystrokes(page, queries) {
	return page.evaluate(async (qs) => {
		const input = document.querySelector('input[aria-placeholder$="検索..."]');
		// The rows in the page and how many there are in all.
		const listText = () => {
			const list = document.querySelector('[role=listbox]');
			return list
				? `${list.querySelector('[role=option]')?.getAttribute('aria-setsize')} ${list.textContent}`
				: '';
		};
		const times = [];
		for (const q of qs) {
			const before = listText();
			const t0 = performance.now();
			input.value = q;
			input.dispatchEvent(
				new InputEvent('input', { bubbles: true, inputType: 'insertText', data: q.slice(-1) })
			);
			// Done when the rows in the page have changed and the page has been laid out anew.
			const changed = await new Promise((resolve) => {
				const list = document.querySelector('[role=listbox]')?.parentElement ?? document.body;
				const observer = new MutationObserver(() => {
					if (listText() === before) return;
					observer.disconnect();
					void document.body.offsetHeight;
					resolve(true);
				});
				observer.observe(list, { childList: true, subtree: true, characterData: true, attributes: true });
				setTimeout(() => {
					observer.disconnect();
					resolve(false);
				}, 3000);
			});
			const t1 = performance.now();
			if (!changed) throw new Error(`the rows did not change for ${JSON.stringify(q)}`);
			times.push(t1 - t0);
			// Let the frame finish before the next key press.
			await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
		}
		return times;
	}, queries);
}

// The page's script time per key press over one run of the queries.
async function scriptTimePerKey(page, queries) {
	const cdp = await page.context().newCDPSession(page);
	await cdp.send('Performance.enable');
	const script = async () =>
		(await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ScriptDuration').value;
	const before = await script();
	await timeKeystrokes(page, queries);
	const after = await script();
	await cdp.detach();
	return `${(((after - before) * 1000) / queries.length).toFixed(2)} ms of script per key press`;
}

function summary(times) {
	const sorted = [...times].sort((a, b) => a - b);
	const at = (p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
	return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms (${times.length} keystrokes)`;
}

// Queries that alternate, so that every keystroke changes the rows.
const appQueries = Array.from({ length: 40 }, (_, i) => ['window 1', 'window 12', 'window 2', 'w'][i % 4]);
const snippetQueries = Array.from(
	{ length: 28 },
	(_, i) => ['snippet 1', 'snippet 12', 'メモ', 'me', 'm', 'alpha', 'de'][i % 7]
);

const apps = await openLauncher({ windows: windows(200) });
await waitForRowKeys(
	apps.page,
	windows(200).map((w) => `app-${w.id}`),
	10000
);
await settle(apps.page);
console.log(`Apps, 200 windows:      ${summary(await timeKeystrokes(apps.page, appQueries))}`);
console.log(`Apps, 200 windows:      ${await scriptTimePerKey(apps.page, appQueries)}`);
await apps.close();

// 200 windows and 1,000 application-like rows, with queries that find rows
// by every kind of match: as typed, folded, as romaji, with gaps.
const many = [...windows(200), ...appLike(1000)];
// Each one after a query that lists other rows, so that every key press
// changes the rows, in today's page too, where most of them find nothing.
const between = (queries, other) => queries.flatMap((q) => [other, q]);
const looseQueries = between(
	['msp', 'memo', 'めも', 'ｶﾞｲ', 'vsc', 'wt', 'kamera', 'lo wr', 'ﾒﾓ', 'code', 'term', 'zq', 'md'],
	'window 1'
);
const big = await openLauncher({ windows: many });
await big.page.waitForFunction(
	() => document.querySelector('[role=option]')?.getAttribute('aria-setsize') === '1200',
	null,
	{ timeout: 20000 }
);
await settle(big.page);
await searchBox(big.page).focus();
console.log(`Apps, 1200 rows:        ${summary(await timeKeystrokes(big.page, looseQueries))}`);
console.log(`Apps, 1200 rows:        ${await scriptTimePerKey(big.page, looseQueries)}`);
await big.close();

// 200 windows above 1,000 installed applications, the same queries.
const withApps = await openLauncher({ windows: windows(200), apps: installed(1000) });
await withApps.page.waitForFunction(
	() => document.querySelector('[role=option]')?.getAttribute('aria-setsize') === '1200',
	null,
	{ timeout: 20000 }
);
await settle(withApps.page);
await searchBox(withApps.page).focus();
console.log(`Apps, 200 + 1000 apps:  ${summary(await timeKeystrokes(withApps.page, looseQueries))}`);
console.log(`Apps, 200 + 1000 apps:  ${await scriptTimePerKey(withApps.page, looseQueries)}`);
await withApps.close();

const snip = await openLauncher({ snippets: snippets(5000) });
await snip.page.getByRole('button', { name: 'Snippets', exact: true }).click();
await snip.page.waitForFunction(
	() => document.querySelector('[role=option]')?.getAttribute('aria-setsize') === '5000',
	null,
	{
		timeout: 20000
	}
);
await settle(snip.page);
await searchBox(snip.page).focus();
console.log(`Snippets, 5000 entries: ${summary(await timeKeystrokes(snip.page, snippetQueries))}`);
console.log(`Snippets, 5000 entries: ${await scriptTimePerKey(snip.page, snippetQueries)}`);
const looseSnippetQueries = between(['sn1', 'memo', 'めも', 'bdy', 'alpha sn', 'kaigi', 'me', 'ﾒﾓ'], 'draft');
console.log(`Snippets, loose:        ${summary(await timeKeystrokes(snip.page, looseSnippetQueries))}`);
console.log(`Snippets, loose:        ${await scriptTimePerKey(snip.page, looseSnippetQueries)}`);
await snip.close();
await closeBrowser();

// The embedded size: every file of the build, each compressed as the host stores it.
const root = await builtPage();
function files(dir) {
	return readdirSync(dir).flatMap((name) => {
		const p = join(dir, name);
		return statSync(p).isDirectory() ? files(p) : [p];
	});
}
{
	let raw = 0;
	let brotli = 0;
	const list = files(root).filter((f) => !f.endsWith('.complete'));
	for (const f of list) {
		const bytes = readFileSync(f);
		raw += bytes.length;
		brotli += brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
	}
	console.log(
		`Embedded page: ${list.length} files, ${(raw / 1024).toFixed(1)} KiB raw, ${(brotli / 1024).toFixed(1)} KiB brotli (quality 11)`
	);
}
