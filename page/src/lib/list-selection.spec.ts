import { describe, expect, it } from 'vitest';
import {
	listKeyAction,
	moveSelection,
	scrollTopToShow,
	selectionAfterRowsChange,
	type ListKey
} from '$lib/list-selection';

function key(k: string, mods: Partial<ListKey> = {}): ListKey {
	return {
		key: k,
		ctrlKey: false,
		metaKey: false,
		shiftKey: false,
		altKey: false,
		isComposing: false,
		keyCode: 0,
		...mods
	};
}

describe('listKeyAction', () => {
	it.each<[string, ListKey, string | null]>([
		['ArrowDown', key('ArrowDown'), 'next'],
		['ArrowUp', key('ArrowUp'), 'previous'],
		['Ctrl+N', key('n', { ctrlKey: true }), 'next'],
		['Ctrl+J', key('j', { ctrlKey: true }), 'next'],
		['Ctrl+P', key('p', { ctrlKey: true }), 'previous'],
		['Ctrl+K', key('k', { ctrlKey: true }), 'previous'],
		['Ctrl+Shift+N', key('N', { ctrlKey: true, shiftKey: true }), 'next'],
		['Meta+ArrowDown', key('ArrowDown', { metaKey: true }), 'last'],
		['Meta+ArrowUp', key('ArrowUp', { metaKey: true }), 'first'],
		['Home', key('Home'), 'first'],
		['End', key('End'), 'last'],
		['Enter', key('Enter', { keyCode: 13 }), 'activate'],
		['Enter while composing', key('Enter', { isComposing: true }), null],
		['Enter with key code 229', key('Enter', { keyCode: 229 }), null],
		['Shift+ArrowDown', key('ArrowDown', { shiftKey: true }), null],
		['Ctrl+ArrowUp', key('ArrowUp', { ctrlKey: true }), null],
		['Alt+ArrowDown', key('ArrowDown', { altKey: true }), null],
		['n without Ctrl', key('n'), null],
		['Meta+N', key('n', { metaKey: true }), null],
		['Ctrl+A', key('a', { ctrlKey: true }), null],
		['Tab', key('Tab'), null],
		['Escape', key('Escape'), null]
	])('%s', (_name, e, action) => {
		expect(listKeyAction(e)).toBe(action);
	});
});

describe('moveSelection', () => {
	it.each<['next' | 'previous' | 'first' | 'last', number, number, number]>([
		['next', 0, 3, 1],
		['next', 2, 3, 2],
		['next', -1, 3, 0],
		['previous', 2, 3, 1],
		['previous', 0, 3, 0],
		['previous', -1, 3, -1],
		['first', 2, 3, 0],
		['first', -1, 3, 0],
		['last', 0, 3, 2],
		['last', -1, 3, 2],
		['next', -1, 0, -1],
		['last', -1, 0, -1]
	])('%s from %i over %i rows -> %i', (action, index, count, result) => {
		expect(moveSelection(action, index, count)).toBe(result);
	});
});

describe('selectionAfterRowsChange', () => {
	it.each<[string, string[], string[], number, number]>([
		['first rows ever', [], ['a', 'b'], -1, 0],
		['a row added at the end', ['a', 'b'], ['a', 'b', 'c'], 1, 0],
		['a key differs', ['a', 'b', 'c'], ['a', 'x', 'c'], 2, 0],
		['same rows again', ['a', 'b', 'c'], ['a', 'b', 'c'], 2, 2],
		['rows lost at the end, selection kept', ['a', 'b', 'c'], ['a', 'b'], 1, 1],
		['the selected last row lost', ['a', 'b', 'c'], ['a', 'b'], 2, -1],
		['all rows lost', ['a', 'b'], [], 0, -1],
		['lost from the front is a change of keys', ['a', 'b', 'c'], ['b', 'c'], 2, 0],
		['nothing selected, rows lost', ['a', 'b'], ['a'], -1, -1],
		['duplicate keys keep their positions', ['s-A', 's-A', 's-B'], ['s-A', 's-A'], 1, 1]
	])('%s', (_name, before, after, index, result) => {
		expect(selectionAfterRowsChange(before, after, index)).toBe(result);
	});
});

describe('scrollTopToShow', () => {
	const view = { scrollTop: 100, height: 200 };
	it.each([
		['already in view', { top: 150, height: 32 }, 100],
		['above: scrolls up to the row less the margin', { top: 90, height: 32 }, 86],
		['first row near the top stops at 0', { top: 2, height: 32 }, 0],
		['below: scrolls down to the row plus the margin', { top: 290, height: 32 }, 126],
		['touching the bottom margin scrolls', { top: 266, height: 32 }, 102],
		['exactly fitting with the margins stays', { top: 104, height: 192 }, 100]
	])('%s', (_name, row, scrollTop) => {
		expect(scrollTopToShow(view, row, 4)).toBe(scrollTop);
	});
});
