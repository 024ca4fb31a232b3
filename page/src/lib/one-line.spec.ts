import { describe, expect, it } from 'vitest';
import { oneLine } from './one-line';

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
});
