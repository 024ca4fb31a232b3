import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultPageSettings, folderList, loadPageSettings, saveSettingsArgs } from '$lib/page-settings';
import { applyThemeMode } from '$lib/theme';

vi.mock('$lib/theme', () => ({ applyThemeMode: vi.fn() }));

describe('folderList', () => {
	it.each([
		['empty text', '', []],
		['only blank lines', '\n \r\n\t\n', []],
		[
			'CRLF, spaces around, empty line',
			'  C:\\Users\\me\\Desktop  \r\n\r\n/home/me/docs\r\n',
			['C:\\Users\\me\\Desktop', '/home/me/docs']
		],
		['spaces inside a path stay', '/home/me/My Files', ['/home/me/My Files']],
		['order kept', 'b\na\nb', ['b', 'a', 'b']],
		['a lone carriage return does not split', 'a\rb', ['a\rb']]
	])('%s', (_name, text, dirs) => {
		expect(folderList(text)).toEqual(dirs);
	});
});

describe('saveSettingsArgs', () => {
	it('sends all seven keys in camel case, folders as a list', () => {
		const s = {
			...defaultPageSettings(),
			searchDirs: ' /a \n\n/b',
			searchDebounceMs: null,
			showInvisibles: true
		};
		expect(saveSettingsArgs(s)).toStrictEqual({
			shortcut: 'Ctrl+Space',
			themeColor: 'zinc',
			fontFamily: 'sans',
			searchDirs: ['/a', '/b'],
			themeMode: 'system',
			showInvisibles: true,
			searchDebounceMs: null
		});
	});

	it('sends values that are none of the listed choices unchanged', () => {
		const s = {
			...defaultPageSettings(),
			shortcut: 'Ctrl+Alt+K',
			fontFamily: 'comic',
			themeColor: 'teal',
			themeMode: 'sepia'
		};
		expect(saveSettingsArgs(s)).toMatchObject({
			shortcut: 'Ctrl+Alt+K',
			fontFamily: 'comic',
			themeColor: 'teal',
			themeMode: 'sepia'
		});
	});
});

describe('loadPageSettings', () => {
	let answer: () => Promise<unknown>;
	const calls: [string, unknown][] = [];

	beforeEach(() => {
		calls.length = 0;
		vi.mocked(applyThemeMode).mockClear();
		vi.stubGlobal('window', {
			__kavri: {
				invoke: (command: string, args: unknown) => {
					calls.push([command, args]);
					return answer();
				},
				shell: () => Promise.resolve(null)
			}
		});
	});
	afterEach(() => {
		vi.unstubAllGlobals();
		vi.restoreAllMocks();
	});

	const stored = {
		shortcut: 'Alt+Space',
		theme_color: 'pink',
		font_family: 'hack',
		search_dirs: ['/home/me', '/srv/data'],
		theme_mode: 'dark',
		show_invisibles: true,
		search_debounce_ms: 0
	};

	it('takes over every field, joins the folders with line feeds, then applies the mode', async () => {
		answer = () => Promise.resolve(stored);
		const settings = defaultPageSettings();
		expect(await loadPageSettings(settings)).toBeNull();
		expect(calls).toEqual([['get_settings', {}]]);
		expect(settings).toStrictEqual({
			shortcut: 'Alt+Space',
			themeColor: 'pink',
			fontFamily: 'hack',
			searchDirs: '/home/me\n/srv/data',
			themeMode: 'dark',
			showInvisibles: true,
			searchDebounceMs: 0
		});
		expect(applyThemeMode).toHaveBeenCalledExactlyOnceWith('dark');
	});

	it.each([
		[
			'a rejected call',
			() => Promise.reject('Input/output error (os error 5)'),
			'Input/output error (os error 5)',
			'Input/output error (os error 5)'
		],
		[
			'an answer without a folder list',
			() => Promise.resolve({ ...stored, search_dirs: null }),
			expect.any(TypeError),
			expect.stringMatching(/^TypeError: /)
		]
	])('keeps the defaults after %s, logs it and gives its text', async (_name, fail, logged, text) => {
		answer = fail;
		const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
		const settings = defaultPageSettings();
		expect(await loadPageSettings(settings)).toEqual(text);
		expect(settings).toStrictEqual(defaultPageSettings());
		expect(errors).toHaveBeenCalledExactlyOnceWith('Failed to load settings:', logged);
		expect(applyThemeMode).toHaveBeenCalledExactlyOnceWith('system');
	});
});
