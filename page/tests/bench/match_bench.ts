// Matcher benchmark, run by hand: `npm run bench:match`. The matcher alone
// (matchOrder, and the marks of the 25 rows a list draws), per key press,
// on the lists of the page benchmark: 200 windows with 1,000
// application-like rows, and 5,000 snippets. Figures only.

import { markedPieces, matchOrder, rowTexts } from '../../src/lib/matcher';

const words = ['alpha', 'beta', 'gamma', 'delta', 'メモ', '会議', 'report', 'mail', 'draft', 'notes'];
const appNames = [
	'Mousepad',
	'Visual Studio Code',
	'Windows Terminal',
	'メモ帳',
	'カメラ',
	'ｶﾞｲﾄﾞ',
	'LibreOffice Writer'
];

const apps = [
	...Array.from({ length: 200 }, (_, i) => [
		['Firefox', 'Code', 'xterm', 'Files', 'Slack'][i % 5],
		`${words[i % words.length]} window ${i} ${words[(i * 7) % words.length]}`
	]),
	...Array.from({ length: 1000 }, (_, i) => [
		`${appNames[i % appNames.length]} ${i}`,
		`${appNames[(i * 3) % appNames.length]} ${words[i % words.length]} ${i}`
	])
];
const snippets = Array.from({ length: 5000 }, (_, i) => [
	`${words[i % words.length]} snippet ${i}`,
	`${words[(i * 3) % words.length]} body text number ${i}\nsecond line`,
	words[(i * 5) % words.length],
	'tag'
]);

function perKey(name: string, lists: string[][], gapped: number | undefined, queries: string[]): void {
	const rows = lists.map((fields) => rowTexts(fields, gapped));
	const rounds = 20;
	const times: number[] = [];
	for (const q of queries) {
		const t0 = performance.now();
		for (let r = 0; r < rounds; r++) {
			const order = matchOrder(rows, q);
			for (const i of order.slice(0, 25)) markedPieces(lists[i][0], q);
		}
		times.push((performance.now() - t0) / rounds);
	}
	const sorted = [...times].sort((a, b) => a - b);
	const detail = queries.map((q, i) => `${q.slice(0, 12)} ${times[i].toFixed(2)}`).join(', ');
	console.log(
		`${name}: median ${sorted[sorted.length >> 1].toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms per key (${detail})`
	);
}

const queries = [
	'w',
	'window 1',
	'msp',
	'memo',
	'めも',
	'ｶﾞｲ',
	'vsc',
	'kamera',
	'lo wr',
	'ﾒﾓ',
	'code',
	'term',
	'zq'
];
perKey('Apps, 1200 rows', apps, undefined, queries);
perKey('Snippets, 5000', snippets, 1, [
	'm',
	'me',
	'snippet 1',
	'sn1',
	'memo',
	'めも',
	'bdy',
	'alpha sn',
	'ﾒﾓ',
	'x'.repeat(10000)
]);
