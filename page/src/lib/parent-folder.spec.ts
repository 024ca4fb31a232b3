import { describe, expect, it } from 'vitest';
import { parentFolder } from '$lib/parent-folder';

describe('parentFolder', () => {
	it.each([
		['/home/u/a.txt', '/home/u'],
		['C:\\Users\\u\\a.txt', 'C:\\Users\\u'],
		// A backslash anywhere makes it the separator, so the cut is at the last one.
		['/a/b\\c/d.txt', '/a/b'],
		['/top.txt', ''],
		['\\top.txt', ''],
		['bare.txt', ''],
		['', ''],
		['dir/', 'dir'],
		['a//b', 'a/']
	])('%j -> %j', (path, folder) => {
		expect(parentFolder(path)).toBe(folder);
	});
});
