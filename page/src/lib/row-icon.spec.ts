import { describe, expect, it } from 'vitest';
import { iconAddress, kindIconOf, ownIconOf } from '$lib/row-icon';
import type { SearchResult } from '$lib/search-result';

const rows: [string, SearchResult, string | null, string][] = [
	['a browser window', { type: 'app', id: 1, app_name: 'Chrome', title: 'code review' }, null, 'globe'],
	[
		'a window with its own icon',
		{ type: 'app', id: 2, app_name: 'xterm', title: 'bash', icon: '/icons/w2' },
		'/icons/w2',
		'terminal'
	],
	// An application is guessed from its name alone: it has no title.
	['an application', { type: 'launch', id: 'vim.desktop', name: 'Vim', texts: [], icon: null }, null, 'code'],
	[
		'a plain application',
		{ type: 'launch', id: 'f.desktop', name: 'Files', texts: [], icon: '/i/f' },
		'/i/f',
		'app-window'
	],
	['a file', { type: 'file', path: '/home/u/a.txt', name: 'a.txt' }, null, 'file'],
	['a file with its icon', { type: 'file', path: '/a.pdf', name: 'a.pdf', icon: '/i/pdf' }, '/i/pdf', 'file'],
	['the web row', { type: 'web', query: 'chrome' }, null, 'globe'],
	['a snippet', { type: 'snippet', title: 'code', content: 'x', tags: null }, null, 'clipboard-list'],
	['a clipboard text', { type: 'clipboard', text: 'firefox' }, null, 'clipboard-list']
];

describe('row icons', () => {
	it.each(rows)('%s', (_name, row, own, kind) => {
		expect(ownIconOf(row)).toBe(own);
		expect(kindIconOf(row)).toBe(kind);
	});
});

describe('icon addresses', () => {
	it.each([
		['icon/0123456789abcdef.png', 1, 'icon/0123456789abcdef.png?scale=1'],
		['icon/0123456789abcdef.png', 2, 'icon/0123456789abcdef.png?scale=2'],
		['icon/0123456789abcdef.png', 1.25, 'icon/0123456789abcdef.png?scale=1.25'],
		// Windows' 175 % of a 96 DPI screen, as the browser reports it.
		['icon/0123456789abcdef.png', 1.7500000001, 'icon/0123456789abcdef.png?scale=1.75'],
		['/i/f?v=1', 2, '/i/f?v=1&scale=2'],
		['icon/0123456789abcdef.png', Number.NaN, 'icon/0123456789abcdef.png?scale=1'],
		['icon/0123456789abcdef.png', 0, 'icon/0123456789abcdef.png?scale=1']
	])('%s at %d', (path, scale, address) => {
		expect(iconAddress(path, scale)).toBe(address);
	});
});
