import { describe, expect, it } from 'vitest';
import { fold, foldWithMap } from '$lib/fold';
import { fuzzyMatch, textShape } from '$lib/fuzzy';
import { markedPieces, matchOrder, rowTexts } from '$lib/matcher';
import { romajiReadings } from '$lib/romaji';
// The table of folding cases the host's file search is tested with too.
import shared from '../../../tests/data/folding-cases.json';

const cases = shared as unknown as { folds: [string, string][]; distinct: [string, string][] };

describe('fold', () => {
	it.each(cases.folds)('%j folds to %j', (text, folded) => {
		expect(fold(text)).toBe(folded);
	});
	it.each(cases.distinct)('%j and %j stay apart', (a, b) => {
		expect(fold(a)).not.toBe(fold(b));
	});

	// Each folded unit's range of the original, for texts whose length folding changes.
	it.each([
		[
			'ｶﾞｲ',
			'がい',
			[
				[0, 2],
				[2, 3]
			]
		],
		[
			'㌔x',
			'きろx',
			[
				[0, 1],
				[0, 1],
				[1, 2]
			]
		],
		[
			'A\u0300b',
			'àb',
			[
				[0, 2],
				[2, 3]
			]
		],
		[
			'😀ｱ',
			'😀あ',
			[
				[0, 2],
				[0, 2],
				[2, 3]
			]
		]
	])('%j maps back', (text, folded, ranges) => {
		const m = foldWithMap(text);
		expect(m.text).toBe(folded);
		expect(m.start.map((s, i) => [s, m.end[i]])).toEqual(ranges);
	});
});

describe('romajiReadings', () => {
	it.each([
		['memo', ['めも']],
		['kamera', ['かめら']],
		['shinbunn', ['しんぶん']],
		['sinbunn', ['しんぶん']],
		['tsukue', ['つくえ']],
		['tukue', ['つくえ']],
		['chizu', ['ちず']],
		['konnichiha', ['こんにちは']],
		['honn', ['ほん']],
		["kan'i", ['かんい']],
		['kitte', ['きって']],
		['matcha', ['まっちゃ']],
		['kyouto', ['きょうと']],
		['jisho', ['じしょ']],
		['zyouhou', ['じょうほう']],
		['xtu', ['っ']],
		['ltsu', ['っ']],
		['xya', ['ゃ']],
		['ko-hi-', ['こーひー']],
		['fairu', ['ふぁいる']],
		['MEMO', ['めも']],
		['q', []],
		['ssh2', []],
		['prod ssh', []],
		['', []]
	])('%j reads as %j', (query, readings) => {
		expect(romajiReadings(query)).toEqual(readings);
	});

	it('an unfinished last kana reads as each kana it can become', () => {
		const readings = romajiReadings('kam');
		expect(readings).toContain('かま');
		expect(readings).toContain('かめ');
		expect(readings).toContain('かみゃ');
		expect(readings).not.toContain('かな');
		expect(romajiReadings('hon')).toContain('ほん');
		expect(romajiReadings('hon')).toContain('ほの');
	});
});

describe('fuzzyMatch ranks the better of two texts first', () => {
	it.each([
		['msp', 'Mousepad', 'Microsoft Teams Desktop'],
		['ff', 'fuzzy-finder', 'fuzzyfinder'],
		['code', 'Visual Studio Code', 'codec2'],
		['vsc', 'Visual Studio Code', 'visualstudiocode'],
		['gc', 'GitClient', 'gitclient'],
		['gc', 'git client', 'GitClient'],
		['term', 'Windows Terminal', 'the remote manager'],
		['めも', 'メモ帳', 'めだかのもり'],
		['帳ぼ', '帳簿ぼ', '帳_ぼ'.replace('_', 'あいうえお')],
		['ab', 'ab', 'a b']
	])('%j: %j before %j', (query, better, worse) => {
		const shaped = (t: string) => textShape(fold(t), t.length === fold(t).length ? t : fold(t));
		const a = fuzzyMatch(query, fold(better), shaped(better));
		const b = fuzzyMatch(query, fold(worse), shaped(worse));
		expect(a).not.toBeNull();
		expect(b).not.toBeNull();
		expect(a!.score).toBeGreaterThan(b!.score);
	});

	it.each([
		['abc', 'acb'],
		['abc', 'ab'],
		['x', '']
	])('%j is not in %j', (query, text) => {
		expect(fuzzyMatch(query, text)).toBeNull();
	});
});

describe('matchOrder', () => {
	// Query, the host's rows (one text each), the rows found in order.
	it.each([
		['msp', ['Firefox', 'Mousepad', 'Terminal'], ['Mousepad']],
		['prod ssh', ['prod notes', 'ssh prod-db', 'production'], ['ssh prod-db']],
		['term', ['Internet Explorer', 'Windows Terminal'], ['Windows Terminal']],
		// What the query contains as typed stays first, in the host's order.
		['code', ['codec2', 'Visual Studio Code', 'cOdE'], ['codec2', 'Visual Studio Code', 'cOdE']],
		['code', ['c o d e', 'my codes', 'coder'], ['my codes', 'coder', 'c o d e']],
		// Then what matches only once folded or read as kana, in the host's order.
		['めも', ['メモ帳', 'めも', 'ﾒﾓ'], ['めも', 'メモ帳', 'ﾒﾓ']],
		['ﾒﾓ', ['メモ', 'x'], ['メモ']],
		['ｆｉｒｅｆｏｘ', ['Firefox', 'Files'], ['Firefox']],
		['memo', ['メモ帳', 'memory', 'めも'], ['memory', 'メモ帳', 'めも']],
		['kamera', ['カメラ', 'camera'], ['カメラ']],
		['kam', ['カメラ', 'かな'], ['カメラ']],
		['ガイド', ['ｶﾞｲﾄﾞ', 'かいと'], ['ｶﾞｲﾄﾞ']],
		['キロ', ['㌔グラム'], ['㌔グラム']],
		// Then the gapped matches, best first.
		['ff', ['fuzzyfinder', 'fuzzy-finder', 'Firefox', 'xfy'], ['fuzzy-finder', 'Firefox', 'fuzzyfinder']],
		['copy ', ['a copy', 'copy x'], ['copy x', 'a copy']],
		// Voiced and plain kana stay apart.
		['たい', ['だいこん', 'たいこ'], ['たいこ']],
		// One character finds only what contains it.
		['m', ['Mousepad', 'emacs', 'ﾒ'], ['Mousepad', 'emacs']],
		['め', ['メモ', 'めも'], ['めも']],
		// A blank query is the caller's: every row stays (search-model).
		['zzz', ['Mousepad'], []]
	])('%j over %j finds %j', (query, texts, found) => {
		const rows = texts.map((t) => rowTexts([t]));
		expect(matchOrder(rows, query).map((i) => texts[i])).toEqual(found);
	});

	it('matches any field of a row', () => {
		const rows = [rowTexts(['Code', 'notes - Editor']), rowTexts(['xterm', 'メモ帳'])];
		expect(matchOrder(rows, 'めも')).toEqual([1]);
		expect(matchOrder(rows, 'nted')).toEqual([0]);
	});

	const lone = '\uD800';
	const huge = 'a'.repeat(1_000_000);
	it.each([
		[lone, [lone + 'x', 'y']],
		['x' + lone + 'y', ['xy']],
		['\u0301', ['é', 'e\u0301']],
		['\u0301\u0301', ['é', 'e\u0301']],
		['❤️', ['I ❤️ it', '❤']],
		['👍🏽 ok', ['👍🏽 ok', 'ok']],
		['x'.repeat(10_000), ['x'.repeat(9_999)]],
		['ab', [huge, huge + 'b']],
		['a b c d e f g h i j', ['abcdefghij']]
	])('does not throw for %#', (query, texts) => {
		const rows = texts.map((t) => rowTexts([t]));
		expect(() => matchOrder(rows, query)).not.toThrow();
		expect(() => texts.map((t) => markedPieces(t, query))).not.toThrow();
	});

	it('finds the odd queries where the text holds them', () => {
		const texts = ['I ❤️ it', 'e\u0301', 'ab'];
		const rows = texts.map((t) => rowTexts([t]));
		expect(matchOrder(rows, '❤️')).toEqual([0]);
		expect(matchOrder(rows, '\u0301')).toEqual([1]);
		expect(matchOrder(rows, 'x'.repeat(10_000))).toEqual([]);
	});
});

describe('markedPieces', () => {
	// The shown text with the marked characters in brackets.
	const show = (text: string, query: string) =>
		markedPieces(text, query)
			.map((p) => (p.marked ? `[${p.text}]` : p.text))
			.join('');
	it.each([
		['Mousepad', 'msp', '[M]ou[s]e[p]ad'],
		['ｶﾞｲﾄﾞ', 'がい', '[ｶﾞｲ]ﾄﾞ'],
		['㌔グラム', 'きろ', '[㌔]グラム'],
		['Firefox', 'ｆｉｒｅ', '[Fire]fox'],
		['メモ帳', 'memo', '[メモ]帳'],
		['ssh prod-db', 'prod ssh', '[ssh] [prod]-db'],
		['fuzzy-finder', 'ff', '[f]uzzy-[f]inder'],
		['Visual Studio Code', 'code', 'Visual Studio [Code]'],
		['Mousepad', '', 'Mousepad'],
		['Mousepad', 'zz', 'Mousepad'],
		['e\u0301t\u0301e', 'ét', '[e\u0301t\u0301]e']
	])('%j for %j shows %j', (text, query, shown) => {
		expect(show(text, query)).toBe(shown);
	});

	it('keeps every character of the text, marked or not', () => {
		const text = 'A ㌔ ｶﾞｲﾄﾞ 😀 x'.repeat(40);
		const pieces = markedPieces(text, 'がい');
		expect(pieces.map((p) => p.text).join('')).toBe(text);
		expect(pieces.some((p) => p.marked)).toBe(true);
	});
});
