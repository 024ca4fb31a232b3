import { describe, expect, it } from 'vitest';
import { saveSnippetArgs } from '$lib/new-snippet';

describe('saveSnippetArgs', () => {
	it.each([
		['empty title', '', 'body'],
		['title of spaces only', '   ', 'body'],
		['empty content', 'T', ''],
		['content of white space only', 'T', ' \n\t\u3000'],
		['both blank', ' ', ' ']
	])('blocks the save: %s', (_name, title, content) => {
		expect(saveSnippetArgs(title, content, 'a,b')).toBeNull();
	});

	it.each([
		[
			'title and content go as typed',
			'  T  ',
			'\n body \n',
			'',
			{ title: '  T  ', content: '\n body \n', tags: null }
		],
		['tags parsed from the text', 'T', 'c', ' a, ,b ', { title: 'T', content: 'c', tags: ['a', 'b'] }],
		['commas only give null tags', 'T', 'c', ',,', { title: 'T', content: 'c', tags: null }]
	])('%s', (_name, title, content, tags, args) => {
		expect(saveSnippetArgs(title, content, tags)).toEqual(args);
	});
});
