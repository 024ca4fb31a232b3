import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { DialogState } from '$lib/dialog-state.svelte';
import * as host from '$lib/host';
import { defaultPageSettings } from '$lib/page-settings';
import { SearchState } from '$lib/search-state.svelte';

// The search state runs here without a page: no document, no elements, no
// events. The host is a set of mocks.
vi.mock('$lib/host', async (original) => ({
	...(await original<typeof import('$lib/host')>()),
	getOpenWindows: vi.fn(),
	getInstalledApps: vi.fn(),
	getSnippets: vi.fn(),
	getClipboardHistory: vi.fn(),
	searchFiles: vi.fn(),
	getFileIcons: vi.fn(),
	focusWindow: vi.fn(),
	openTarget: vi.fn(),
	launchApp: vi.fn(),
	writeClipboardText: vi.fn(),
	hideWindow: vi.fn()
}));

const windows = [
	{ id: 1, app_name: 'Firefox', title: 'Mozilla' },
	{ id: 2, app_name: 'xterm', title: 'bash' }
];

function searchState(): SearchState {
	return new SearchState(new DialogState(() => {}), defaultPageSettings());
}

/** A promise and the function that settles it, for answers that come when the test says. */
function later<T>(): { promise: Promise<T>; resolve: (value: T) => void } {
	let resolve!: (value: T) => void;
	const promise = new Promise<T>((r) => (resolve = r));
	return { promise, resolve };
}

beforeEach(() => {
	vi.mocked(host.getOpenWindows).mockResolvedValue(windows);
	vi.mocked(host.getInstalledApps).mockResolvedValue({ version: 1, apps: [] });
	vi.mocked(host.getSnippets).mockResolvedValue({
		version: 1,
		snippets: [{ title: 'greeting', content: 'hello', tags: null }]
	});
	vi.mocked(host.openTarget).mockResolvedValue();
	vi.mocked(host.hideWindow).mockResolvedValue();
});

afterEach(() => {
	vi.clearAllMocks();
	vi.useRealTimers();
});

describe('SearchState without a page', () => {
	test('runs where there is no document', () => {
		expect(typeof document).toBe('undefined');
		expect(searchState().query).toBe('');
	});

	test('finds the rows of the query on the Apps tab', async () => {
		const search = searchState();
		await search.runSearch('bash', 'apps');
		expect(search.results).toEqual([{ type: 'app', id: 2, app_name: 'xterm', title: 'bash' }]);
		expect(search.resultsQuery).toBe('bash');
	});

	test('an answer that comes after a newer one leaves the newer rows', async () => {
		const search = searchState();
		const slow = later<unknown>();
		vi.mocked(host.getOpenWindows).mockReturnValueOnce(slow.promise);
		const first = search.runSearch('fire', 'apps');
		await search.runSearch('', 'snippets');
		slow.resolve(windows);
		await first;
		expect(search.results.map((row) => row.type)).toEqual(['snippet']);
	});

	test('the selection follows the rows and the keys of the list', async () => {
		const search = searchState();
		expect(search.selected).toBe(-1);
		await search.runSearch('', 'apps');
		expect(search.selected).toBe(0);
		search.moveSelection('next');
		search.moveSelection('next');
		expect(search.selected).toBe(1);
		// An answer that only adds the rows' icons keeps the selected row.
		search.results = search.results.map((row) => ({ ...row, icon: '/i' }));
		expect(search.selected).toBe(1);
		// Other rows start again from the first.
		await search.runSearch('bash', 'apps');
		expect(search.selected).toBe(0);
		// Losing the selected row at the end leaves none selected; the next key selects the first.
		await search.runSearch('', 'apps');
		search.moveSelection('last');
		search.results = search.results.slice(0, 1);
		expect(search.selected).toBe(-1);
		search.moveSelection('previous');
		expect(search.selected).toBe(-1);
		search.moveSelection('next');
		expect(search.selected).toBe(0);
		search.dismiss();
		expect(search.selected).toBe(-1);
	});

	test('dismiss empties the box and the list and puts the window away without waiting', async () => {
		const search = searchState();
		await search.runSearch('', 'apps');
		search.query = 'x';
		vi.mocked(host.hideWindow).mockReturnValue(new Promise(() => {}));
		search.dismiss();
		expect(search.query).toBe('');
		expect(search.results).toEqual([]);
		expect(host.hideWindow).toHaveBeenCalledTimes(1);
	});

	test('cycleTab goes along the five tabs and back to the first', () => {
		const search = searchState();
		const seen = [search.activeTab];
		for (let i = 0; i < 5; i++) {
			search.cycleTab();
			seen.push(search.activeTab);
		}
		expect(seen).toEqual(['apps', 'files', 'snippets', 'web', 'clipboard', 'apps']);
	});

	test('a second activation within the hold is dropped, one after it runs', async () => {
		vi.useFakeTimers();
		const search = searchState();
		const row = { type: 'file', path: '/home/u/a.txt', name: 'a.txt' } as const;
		await search.activateResult(row);
		await search.activateResult(row);
		expect(host.openTarget).toHaveBeenCalledTimes(1);
		await vi.advanceTimersByTimeAsync(300);
		await search.activateResult(row);
		expect(host.openTarget).toHaveBeenCalledTimes(2);
	});

	test('the snippet command opens the new-snippet dialog and empties the query', () => {
		const search = searchState();
		search.query = '> snippet';
		search.refreshResults();
		expect(search.dialogs.newSnippetOpen).toBe(true);
		expect(search.query).toBe('');
	});

	test.each([
		['apps', false, true],
		['snippets', false, true],
		['files', false, false],
		['web', false, false],
		['apps', true, false]
	] as const)('a letter typed on %s (a dialog open: %s) is searched ahead: %s', async (tab, dialog, held) => {
		const search = searchState();
		search.activeTab = tab;
		search.dialogs.settingsOpen = dialog;
		const rowsWhenLetIn: unknown[] = [];
		const ahead = search.searchAhead('e', () => rowsWhenLetIn.push(search.results));
		expect(ahead).toBe(held);
		await vi.waitFor(() => expect(rowsWhenLetIn.length).toBe(held ? 1 : 0));
		if (!held) return;
		// The letter goes in just before its rows, still over the old ones.
		expect(rowsWhenLetIn[0]).toEqual([]);
		await vi.waitFor(() => expect(search.results.length).toBeGreaterThan(0));
	});
});
