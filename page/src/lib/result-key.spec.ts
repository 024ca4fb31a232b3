import { describe, expect, it } from 'vitest';
import { resultKey } from './result-key';
import type { SearchResult } from './search-result';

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
