import { describe, expect, it } from 'vitest';
import { oneLineLimit } from '$lib/one-line';
import { keyMark, resultKey } from '$lib/result-key';
import type { SearchResult } from '$lib/search-result';

describe('resultKey', () => {
	it.each<[SearchResult, string]>([
		[{ type: 'snippet', title: 'Greeting', content: 'x', tags: null }, 'snippet-Greeting'],
		[{ type: 'app', id: 4294967295, app_name: 'a', title: 't' }, 'app-4294967295'],
		[{ type: 'app', id: 0, app_name: 'a', title: 't' }, 'app-0'],
		[{ type: 'web', query: '  two words ' }, 'web-  two words '],
		[{ type: 'clipboard', text: 'line\nbreak' }, 'clip-line\nbreak'],
		[{ type: 'file', path: 'C:\\a\\b.txt', name: 'b.txt' }, 'file-C:\\a\\b.txt']
	])('%j -> %j', (row, key) => {
		expect(resultKey(row)).toBe(key);
	});
});

describe('keyMark', () => {
	it('is the key, and of a very long one its start', () => {
		const row: SearchResult = { type: 'clipboard', text: 'x'.repeat(4 << 20) };
		expect(keyMark({ type: 'clipboard', text: 'line\nbreak' })).toBe('clip-line\nbreak');
		expect(keyMark(row)).toBe('clip-' + 'x'.repeat(oneLineLimit - 5));
	});
});
