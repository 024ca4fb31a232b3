import { describe, expect, it } from 'vitest';
import { rowWindow } from '$lib/row-window';

describe('rowWindow', () => {
	// Rows of 32 px under 4 px of padding, in a view 320 px high.
	it.each([
		['top of a long list', 0, 1000, { first: 0, end: 12 }],
		['scrolled to row 100', 4 + 100 * 32, 1000, { first: 98, end: 112 }],
		['half a row scrolled', 4 + 16, 1000, { first: 0, end: 13 }],
		['end of the list', 4 + 990 * 32, 1000, { first: 988, end: 1000 }],
		['fewer rows than fit', 0, 3, { first: 0, end: 3 }],
		['no rows', 0, 0, { first: 0, end: 0 }],
		['scrolled past what is left after the rows shrank', 4 + 500 * 32, 10, { first: 10, end: 10 }]
	])('%s', (_name, scrollTop, count, range) => {
		expect(rowWindow(scrollTop, 320, 32, 4, count, 2)).toEqual(range);
	});
});
