import { describe, expect, it } from 'vitest';
import { oneLine, oneLineLimit } from '$lib/one-line';

describe('oneLine', () => {
	it.each([
		['one line', 'one line'],
		['a\nb', 'a b'],
		['a\r\nb', 'a b'],
		['a\rb', 'a b'],
		['a\n\nb', 'a  b'],
		['\nedge\n', ' edge '],
		['tab\tstays', 'tab\tstays']
	])('%j -> %j', (text, shown) => {
		expect(oneLine(text)).toBe(shown);
	});

	it('keeps only the start of a very long text', () => {
		const long = 'line\n'.repeat(1_000_000);
		const shown = oneLine(long);
		expect(shown).toHaveLength(oneLineLimit);
		expect(shown.startsWith('line line ')).toBe(true);
	});

	it('never cuts a character in half', () => {
		const text = 'a'.repeat(oneLineLimit - 1) + '😀' + 'b';
		const shown = oneLine(text);
		expect(shown).toBe('a'.repeat(oneLineLimit - 1));
		expect(oneLine('a'.repeat(oneLineLimit - 2) + '😀' + 'b')).toBe('a'.repeat(oneLineLimit - 2) + '😀');
	});
});
