import { describe, expect, it } from 'vitest';
import { parseTags } from '$lib/snippet-tags';

describe('parseTags', () => {
	it.each([
		['empty text', '', null],
		['only commas and spaces', ' , ,,  ,', null],
		['one tag', 'work', ['work']],
		['spaces around names and empty entries', '  a , ,b,, c  ', ['a', 'b', 'c']],
		['order kept, duplicates kept', 'z,a,z', ['z', 'a', 'z']],
		['spaces inside a tag stay', ' two words ,x', ['two words', 'x']],
		['tabs and ideographic spaces trimmed', '\tメモ\u3000,\u3000', ['メモ']],
		['Japanese comma is not a separator', 'あ、い', ['あ、い']]
	])('%s', (_name, text, tags) => {
		expect(parseTags(text)).toEqual(tags);
	});
});
