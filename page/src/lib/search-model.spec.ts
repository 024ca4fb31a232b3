import { describe, expect, it } from 'vitest';
import {
	appRows,
	clipboardAfter,
	clipboardRows,
	fileRows,
	installedAppsAfter,
	launchRanks,
	learnedOrder,
	withFileIcons,
	isBlank,
	isSnippetCommand,
	matchRows,
	prepareAppRows,
	prepareClipboardRows,
	prepareLaunchRows,
	prepareSnippetRows,
	snippetRows,
	snippetsAfter,
	webRows
} from '$lib/search-model';

const windows = [
	{ id: 1, app_name: 'Firefox', title: 'Mozilla Firefox' },
	{ id: 2, app_name: 'Code', title: 'notes - Editor' },
	{ id: 3, app_name: 'xterm', title: 'bash fire' }
];

const snippets = [
	{ title: 'Greeting', content: 'Hello there', tags: ['mail', 'Work'] },
	{ title: 'Address', content: '東京都 千代田区', tags: null },
	{ title: 'Sig', content: 'Regards', tags: [] }
];

describe('isBlank and the snippet command', () => {
	it.each([
		['', true],
		['   ', true],
		['\t\n\u3000', true],
		[' a ', false]
	])('isBlank(%j) = %j', (q, blank) => {
		expect(isBlank(q)).toBe(blank);
	});

	it.each([
		['> snippet', true],
		['> snippet and more', true],
		['> snippets', true],
		['>snippet', false],
		['> Snippet', false],
		[' > snippet', false],
		['>  snippet', false]
	])('isSnippetCommand(%j) = %j', (q, yes) => {
		expect(isSnippetCommand(q)).toBe(yes);
	});
});

describe('appRows', () => {
	it.each([
		['', [1, 2, 3]],
		['   ', [1, 2, 3]],
		['FIRE', [1, 3]],
		['fire', [1, 3]],
		['code', [2]],
		['editor', [2]],
		// A leading space takes part in the match.
		[' fire', [1, 3]],
		[' firefox', [1]],
		['zzz', []]
	])('query %j keeps %j', (query, ids) => {
		expect(appRows(windows, query).map((r) => (r.type === 'app' ? r.id : null))).toEqual(ids);
	});

	it('makes app rows with the host fields', () => {
		expect(appRows(windows.slice(0, 1), '')).toEqual([
			{ type: 'app', id: 1, app_name: 'Firefox', title: 'Mozilla Firefox' }
		]);
	});
});

describe('snippetRows', () => {
	it.each([
		['', ['Greeting', 'Address', 'Sig']],
		['  ', ['Greeting', 'Address', 'Sig']],
		['greet', ['Greeting']],
		['THERE', ['Greeting']],
		['work', ['Greeting']],
		['千代田', ['Address']],
		['regards', ['Sig']],
		['null', []],
		['e', ['Greeting', 'Address', 'Sig']]
	])('query %j keeps %j', (query, titles) => {
		expect(snippetRows(snippets, query).map((r) => (r.type === 'snippet' ? r.title : null))).toEqual(titles);
	});

	it('keeps tags as given, null included', () => {
		expect(snippetRows(snippets, '').map((r) => (r.type === 'snippet' ? r.tags : undefined))).toEqual([
			['mail', 'Work'],
			null,
			[]
		]);
	});
});

describe('clipboardRows', () => {
	const history = ['second copy', 'First Copy', 'multi\nline'];
	it.each([
		['', history],
		[' ', history],
		['copy', ['second copy', 'First Copy']],
		['I\nL', ['multi\nline']],
		[' copy', ['second copy', 'First Copy']],
		// No text holds "copy " itself; the looser match takes the word alone.
		['copy ', ['second copy', 'First Copy']],
		['multi line', ['multi\nline']],
		['cpy', ['second copy', 'First Copy']],
		['zz', []]
	])('query %j keeps %j', (query, texts) => {
		expect(clipboardRows(history, query)).toEqual(texts.map((text) => ({ type: 'clipboard', text })));
	});
});

describe('fileRows and webRows', () => {
	it('names each path and keeps the order', () => {
		expect(fileRows(['/b/z.txt', '/a/', 'C:\\x\\y.md'])).toEqual([
			{ type: 'file', path: '/b/z.txt', name: 'z.txt' },
			{ type: 'file', path: '/a/', name: '/a/' },
			{ type: 'file', path: 'C:\\x\\y.md', name: 'y.md' }
		]);
	});

	it.each([
		['', []],
		['   ', []],
		[' spaced query ', [{ type: 'web', query: ' spaced query ' }]]
	])('webRows(%j)', (query, rows) => {
		expect(webRows(query)).toEqual(rows);
	});
});

describe('answers of an unexpected shape', () => {
	it.each([
		['apps: not a list', () => appRows({ windows: [] }, '')],
		['apps: entry without a title', () => appRows([{ id: 1, app_name: 'a' }], '')],
		['apps: id as text', () => appRows([{ id: '1', app_name: 'a', title: 't' }], '')],
		['apps: icon as a number', () => appRows([{ id: 1, app_name: 'a', title: 't', icon: 7 }], '')],
		['files: a number for a path', () => fileRows(['/a', 3])],
		['snippets: null entry', () => snippetRows([null], '')],
		['snippets: tags not a list', () => snippetRows([{ title: 't', content: 'c', tags: 'x' }], '')],
		['clipboard: entry without a text', () => clipboardRows([{}], '')],
		['clipboard: not a list', () => clipboardRows(null, '')]
	])('%s throws', (_name, build) => {
		expect(build).toThrow(TypeError);
	});
});

describe('rows prepared from repeated answers', () => {
	it('keeps the rows of unchanged entries and reads changed ones anew', () => {
		const first = prepareSnippetRows(snippets);
		const changed = [
			snippets[0],
			{ ...snippets[1], content: 'MOVED to Osaka' },
			{ ...snippets[2], tags: ['new'] }
		];
		const second = prepareSnippetRows(structuredClone(changed), first);
		expect(second.rows[0]).toBe(first.rows[0]);
		expect(second.rows[1]).not.toBe(first.rows[1]);
		expect(second.rows[2]).not.toBe(first.rows[2]);
		// The changed entries are matched on their new texts, not the old ones.
		expect(matchRows(second, 'osaka').map((r) => (r.type === 'snippet' ? r.title : null))).toEqual([
			'Address'
		]);
		expect(matchRows(second, '千代田')).toEqual([]);
		expect(matchRows(second, 'NEW').map((r) => (r.type === 'snippet' ? r.tags : null))).toEqual([['new']]);
	});

	it.each([
		['an id', [{ id: 9, app_name: 'Firefox', title: 'Mozilla Firefox' }]],
		['a title', [{ id: 1, app_name: 'Firefox', title: 'Other' }]]
	])('a window with another %s is a new row', (_name, answer) => {
		const first = prepareAppRows(windows);
		const second = prepareAppRows(answer, first);
		expect(second.rows).toEqual([{ type: 'app', ...answer[0] }]);
	});

	it('still rejects an answer of an unexpected shape after a good one', () => {
		const first = prepareClipboardRows(['a', 'b']);
		expect(() => prepareClipboardRows(['a', 3], first)).toThrow(TypeError);
		expect(() => prepareAppRows([null], prepareAppRows(windows))).toThrow(TypeError);
	});
});

describe('clipboardAfter', () => {
	const held = { version: 4, entries: ['a', 'b'] };

	it('keeps what it holds while the host says it is current, and takes what it is sent', () => {
		expect(clipboardAfter({ version: 4, entries: null }, held)).toBe(held);
		expect(clipboardAfter({ version: 5, entries: ['c', 'a', 'b'] }, held)).toEqual({
			version: 5,
			entries: ['c', 'a', 'b']
		});
		expect(clipboardAfter({ version: 0, entries: [] }, held)).toEqual({ version: 0, entries: [] });
	});

	it.each([
		['the plain list', ['a', 'b']],
		['no version', { entries: ['a'] }],
		['no entries for a new version', { version: 5, entries: null }],
		['entries that are no list', { version: 5, entries: 'a' }],
		['null', null]
	])('rejects %s', (_name, answer) => {
		expect(() => clipboardAfter(answer, held)).toThrow(TypeError);
	});
});

describe('snippetsAfter', () => {
	const held = { version: 4, snippets };

	it('keeps what it holds while the host says it is current, and takes what it is sent', () => {
		expect(snippetsAfter({ version: 4, snippets: null }, held)).toBe(held);
		expect(snippetsAfter({ version: 5, snippets: [snippets[0]] }, held)).toEqual({
			version: 5,
			snippets: [snippets[0]]
		});
	});

	it.each([
		['the plain list', snippets],
		['no version', { snippets }],
		['no snippets for a new version', { version: 5, snippets: null }],
		['snippets that are no list', { version: 5, snippets: 'a' }]
	])('rejects %s', (_name, answer) => {
		expect(() => snippetsAfter(answer, held)).toThrow(TypeError);
	});

	it('a list held unchanged is the rows prepared before, which still find as they did', () => {
		const first = prepareSnippetRows(held.snippets);
		const again = prepareSnippetRows(snippetsAfter({ version: 4, snippets: null }, held).snippets, first);
		expect(again).toBe(first);
		expect(matchRows(again, 'osaka')).toEqual(matchRows(first, 'osaka'));
		// A list sent again, equal but not the same, is looked at entry by entry.
		const sent = prepareSnippetRows(structuredClone(held.snippets), first);
		expect(sent).not.toBe(first);
		expect(sent.rows[0]).toBe(first.rows[0]);
	});
});

describe('installed applications', () => {
	const apps = [
		{
			id: 'org.gnome.TextEditor.desktop',
			name: 'テキストエディター',
			texts: ['Text Editor', 'gnome-text-editor'],
			icon: null
		},
		{ id: 'firefox-esr.desktop', name: 'Firefox ESR', texts: ['Web Browser', 'ウェブ'], icon: 'icon/ab.png' }
	];

	it.each([
		['', ['org.gnome.TextEditor.desktop', 'firefox-esr.desktop']],
		['エディター', ['org.gnome.TextEditor.desktop']],
		['text editor', ['org.gnome.TextEditor.desktop']],
		['GNOME-TEXT', ['org.gnome.TextEditor.desktop']],
		['browser', ['firefox-esr.desktop']],
		['ウェブ', ['firefox-esr.desktop']],
		['calc', []]
	])('%j matches the name or any other text of an application', (query, ids) => {
		const rows = matchRows(prepareLaunchRows(apps), query);
		expect(rows.map((r) => (r.type === 'launch' ? r.id : null))).toEqual(ids);
	});

	it('gives a window its icon and reads the window again when the icon changes', () => {
		const first = prepareAppRows([{ ...windows[0], icon: 'icon/aa.png' }]);
		expect(first.rows[0]).toEqual({ type: 'app', ...windows[0], icon: 'icon/aa.png' });
		const second = prepareAppRows([{ ...windows[0], icon: 'icon/bb.png' }], first);
		expect(second.rows[0]).toEqual({ type: 'app', ...windows[0], icon: 'icon/bb.png' });
	});

	it('makes launch rows with the host fields and keeps unchanged ones', () => {
		const first = prepareLaunchRows(apps);
		expect(first.rows[1]).toEqual({ type: 'launch', ...apps[1] });
		const second = prepareLaunchRows([apps[0], { ...apps[1], icon: 'icon/cd.png' }], first);
		expect(second.rows[0]).toBe(first.rows[0]);
		expect(second.rows[1]).toEqual({ type: 'launch', ...apps[1], icon: 'icon/cd.png' });
	});

	it.each([
		['no texts', [{ id: 'a', name: 'A', icon: null }]],
		['an id that is a number', [{ id: 1, name: 'A', texts: [], icon: null }]],
		['an icon that is a number', [{ id: 'a', name: 'A', texts: [], icon: 3 }]]
	])('rejects an application with %s', (_name, answer) => {
		expect(() => prepareLaunchRows(answer)).toThrow(TypeError);
	});

	it('holds the applications while the host says they are current', () => {
		const held = { version: 2, apps };
		expect(installedAppsAfter({ version: 2, apps: null }, held)).toBe(held);
		expect(installedAppsAfter({ version: 3, apps: [apps[0]] }, held)).toEqual({
			version: 3,
			apps: [apps[0]]
		});
		expect(() => installedAppsAfter({ version: 3, apps: null }, held)).toThrow(TypeError);
		expect(() => installedAppsAfter(apps, held)).toThrow(TypeError);
	});
});

describe('the learned order of installed applications', () => {
	const apps = ['Alpha', 'Alpine', 'Alps Viewer', 'Calvin'].map((name) => ({
		id: name.toLowerCase().replace(' ', '-'),
		name,
		texts: [],
		icon: null
	}));
	const prepared = prepareLaunchRows(apps);

	it.each([
		['alp', {}, ['alpha', 'alpine', 'alps-viewer']],
		['alp', { 'alps-viewer': 4 }, ['alps-viewer', 'alpha', 'alpine']],
		['alp', { alpine: 1, 'alps-viewer': 4 }, ['alps-viewer', 'alpine', 'alpha']],
		['alp', { alpine: 2, alpha: 2 }, ['alpha', 'alpine', 'alps-viewer']],
		['alp', { calvin: 9, gone: 9 }, ['alpha', 'alpine', 'alps-viewer']],
		// A row found only with gaps moves above one that contains the query.
		['alv', { 'alps-viewer': 0.25 }, ['alps-viewer', 'calvin']],
		['alv', {}, ['calvin', 'alps-viewer']]
	])('%j with ranks %j', (query, ranks: Record<string, number>, ids) => {
		const rows = learnedOrder(matchRows(prepared, query), ranks);
		expect(rows.map((r) => (r.type === 'launch' ? r.id : null))).toEqual(ids);
	});

	it('are read from the answer, and an answer without them has none', () => {
		expect(launchRanks({ version: 1, apps: null, ranks: { a: 2.5 } })).toEqual({ a: 2.5 });
		expect(launchRanks({ version: 1, apps: null })).toEqual({});
		expect(() => launchRanks({ version: 1, apps: null, ranks: { a: '2' } })).toThrow(TypeError);
		expect(() => launchRanks({ version: 1, apps: null, ranks: 3 })).toThrow(TypeError);
	});
});

describe('withFileIcons', () => {
	it('gives each file row its icon and keeps the rows without one', () => {
		const rows = fileRows(['/a/notes.txt', '/a/README', '/a/photo.png']);
		const iconed = withFileIcons(rows, ['icon/0000000000000001.png', null, 'icon/0000000000000002.png']);
		expect(iconed[0]).toEqual({ ...rows[0], icon: 'icon/0000000000000001.png' });
		expect(iconed[1]).toBe(rows[1]);
		expect(iconed[2]).toEqual({ ...rows[2], icon: 'icon/0000000000000002.png' });
	});

	it.each([
		['fewer icons than rows', [null]],
		['an icon that is a number', [1, null]],
		['no list', { icons: [] }]
	])('rejects %s', (_name, answer) => {
		expect(() => withFileIcons(fileRows(['/a', '/b']), answer)).toThrow(TypeError);
	});
});
