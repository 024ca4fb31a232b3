import { describe, expect, it } from 'vitest';
import { fileName } from '$lib/file-name';

describe('fileName', () => {
	it.each([
		['/home/u/notes.txt', 'notes.txt'],
		['C:\\Users\\u\\memo.md', 'memo.md'],
		['/mixed\\sep/last\\piece.txt', 'piece.txt'],
		['plain.txt', 'plain.txt'],
		['/home/u/folder/', '/home/u/folder/'],
		['C:\\dir\\', 'C:\\dir\\'],
		['/', '/'],
		['', ''],
		['/home/u/名前 with space.txt', '名前 with space.txt']
	])('%j -> %j', (path, name) => {
		expect(fileName(path)).toBe(name);
	});
});
