import { describe, expect, it } from 'vitest';
import { invisibleRuns, showInvisibles } from '$lib/invisibles';

describe('showInvisibles', () => {
	it.each([
		['missing text', undefined, ''],
		['null text', null, ''],
		['empty text', '', ''],
		['letter, space, letter', 'a b', 'a\u00b7b'],
		['ideographic space', 'あ\u3000い', 'あ\u25a1い'],
		['tab keeps itself after the arrow', 'a\tb', 'a\u2192\tb'],
		['several blanks in a row', '  \t\t', '\u00b7\u00b7\u2192\t\u2192\t'],
		['line breaks and other white space unchanged', 'a\r\nb\u00a0c\u2003d\ve', 'a\r\nb\u00a0c\u2003d\ve'],
		['marks themselves are left alone', '\u00b7\u2192\u25a1', '\u00b7\u2192\u25a1'],
		['astral characters survive', '😀 𠮷', '😀\u00b7𠮷']
	])('%s', (_name, input, shown) => {
		expect(showInvisibles(input)).toBe(shown);
	});
});

describe('invisibleRuns', () => {
	it.each([
		['nothing for no text', '', []],
		['one plain run', 'abc', [{ text: 'abc', mark: null }]],
		[
			'blanks keep their character under the mark',
			'a b\u3000c',
			[
				{ text: 'a', mark: null },
				{ text: ' ', mark: '\u00b7' },
				{ text: 'b', mark: null },
				{ text: '\u3000', mark: '\u25a1' },
				{ text: 'c', mark: null }
			]
		],
		[
			'a tab is laid out as arrow and tab',
			'\tx\n',
			[
				{ text: '\u2192\t', mark: null },
				{ text: 'x\n', mark: null }
			]
		],
		[
			'each blank of a row is its own run',
			'  ',
			[
				{ text: ' ', mark: '\u00b7' },
				{ text: ' ', mark: '\u00b7' }
			]
		]
	])('%s', (_name, text, runs) => {
		expect(invisibleRuns(text)).toEqual(runs);
	});

	it('lays out the text area’s own text, apart from the arrows before tabs', () => {
		const text = 'x  y\t\u3000z\r\n\t';
		const laidOut = invisibleRuns(text)
			.map((r) => r.text)
			.join('');
		expect(laidOut).toBe(text.replaceAll('\t', '\u2192\t'));
	});
});
