// The search state: the query, the tab, the rows and the selection, with the
// operations that fetch rows and act on them. It opens dialogs through the dialog state
// and reads the file-search delay from the page settings. It holds nothing of
// the page's elements: the keys, the wheel and the focus belong to the
// components (the result list in LauncherBody, the search box in SearchBar).

import { untrack } from 'svelte';
import type { DialogState } from '$lib/dialog-state.svelte';
import {
	focusWindow,
	getClipboardHistory,
	getFileIcons,
	getInstalledApps,
	getOpenWindows,
	getSnippets,
	hideWindow,
	launchApp,
	openTarget,
	searchFiles,
	writeClipboardText
} from '$lib/host';
import { moveSelection, selectionAfterRowsChange, type ListAction } from '$lib/list-selection';
import type { PageSettings } from '$lib/page-settings';
import { parentFolder } from '$lib/parent-folder';
import { resultKey } from '$lib/result-key';
import {
	clipboardAfter,
	fileRows,
	installedAppsAfter,
	isBlank,
	isSnippetCommand,
	launchRanks,
	learnedOrder,
	matchRows,
	prepareAppRows,
	prepareClipboardRows,
	prepareLaunchRows,
	prepareSnippetRows,
	snippetsAfter,
	webRows,
	withFileIcons,
	type HeldApps,
	type HeldClipboard,
	type HeldSnippets,
	type PreparedRows
} from '$lib/search-model';
import type { SearchResult } from '$lib/search-result';
import { nextTab, type TabId } from '$lib/tabs';
import { webSearchUrl } from '$lib/web-search';

export type { TabId } from '$lib/tabs';
export type { SearchResult } from '$lib/search-result';

// How long after an activation further activations are dropped: one Enter
// reaches the row twice, and a double click is two clicks and a dblclick.
const activationHoldMs = 300;

export class SearchState {
	query = $state('');
	#results = $state.raw<SearchResult[]>([]);
	/**
	 * The selected row's position in `results`; -1 while none is. The
	 * position, not the key, is what is selected, so that rows with equal keys
	 * (snippets may share a title) stay apart.
	 */
	selected = $state(-1);
	// The query the rows were found for, whose matches the rows mark: the
	// search box runs ahead of the rows until their answer is in.
	resultsQuery = $state('');
	activeTab = $state<TabId>('apps');
	/** The scale the page is drawn at, which the rows' icons are asked for at. */
	iconScale = $state(typeof window === 'undefined' ? 1 : window.devicePixelRatio);
	fileSearchTimer: ReturnType<typeof setTimeout> | null = null;

	activationBusy = false;

	// Answers carry no mark of the query or tab they answer. Every change of
	// `results` takes a new ticket, and an answer stores its rows only while
	// its ticket is still the newest, so a late answer never covers newer rows.
	#ticket = 0;
	// The last answer of each listing tab, prepared for matching, so that the
	// next answer only has to look again at the entries that changed.
	#prepared: Partial<Record<'apps' | 'installed' | 'snippets' | 'clipboard', PreparedRows>> = {};
	// The clipboard history can hold megabytes of text and is asked for on
	// every keystroke: the page keeps the entries it was last sent, and the
	// host sends them again only once they have changed.
	#clipboard: HeldClipboard = { version: 0, entries: [] };
	// The same for the snippets, thousands for some users.
	#snippets: HeldSnippets = { version: 0, snippets: [] };
	// The same for the installed applications, a thousand on some desktops.
	#installed: HeldApps = { version: 0, apps: [] };
	// The query and tab a held letter's search was started for: when the
	// letter reaches the box, the refresh rule finds its rows on their way.
	#searchedAhead: { query: string; tab: TabId } | null = null;
	// The rows Escape took away and their selection, still drawn until the
	// window has gone (see dismiss).
	#leaving = $state.raw<{ rows: SearchResult[]; selected: number } | null>(null);

	readonly dialogs: DialogState;
	readonly settings: PageSettings;

	constructor(dialogs: DialogState, settings: PageSettings) {
		this.dialogs = dialogs;
		this.settings = settings;
	}

	/** The rows of the list. Storing new ones moves the selection by the list's rules (list-selection.ts). */
	get results(): SearchResult[] {
		return this.#results;
	}

	set results(rows: SearchResult[]) {
		this.selected = selectionAfterRowsChange(this.#results, rows, this.selected, resultKey);
		this.#results = rows;
		this.#leaving = null;
	}

	/** The rows the list draws: `results`, but for rows Escape took away from a window still going (see dismiss). */
	get listedRows(): SearchResult[] {
		return this.#leaving?.rows ?? this.#results;
	}

	/** The position the list draws as selected, with `listedRows`. */
	get listedSelected(): number {
		return this.#leaving?.selected ?? this.selected;
	}

	/** A key of the list moves the selection; no wrap-around. */
	moveSelection(action: Exclude<ListAction, 'activate'>): void {
		this.selected = moveSelection(action, this.selected, this.#results.length);
	}

	#replaceResults(rows: SearchResult[]): void {
		this.#ticket++;
		this.results = rows;
	}

	/**
	 * Fetches the rows of a tab for a query and stores them, unless newer rows
	 * came first; `beforeStore` runs in the same task just before they are.
	 */
	async runSearch(query: string, tab: TabId, beforeStore?: () => void): Promise<void> {
		const ticket = ++this.#ticket;
		// A failed host call counts as an empty answer, silently.
		const ask = (answer: Promise<unknown>) => answer.catch(() => []);
		try {
			let rows: SearchResult[];
			switch (tab) {
				case 'apps': {
					// The open windows first, as they always were; the
					// applications that can be started come below them.
					const [windows, installed] = await Promise.all([ask(getOpenWindows()), this.#installedApps(query)]);
					rows = this.#match('apps', prepareAppRows, windows, query);
					const launch = this.#match('installed', prepareLaunchRows, installed.apps, query);
					rows = rows.concat(learnedOrder(launch, installed.ranks));
					break;
				}
				case 'files':
					rows = isBlank(query) ? [] : fileRows(await ask(searchFiles(query)));
					break;
				case 'snippets':
					rows = this.#match('snippets', prepareSnippetRows, await this.#snippetEntries(), query);
					break;
				case 'web':
					rows = webRows(query);
					break;
				case 'clipboard':
					rows = this.#match('clipboard', prepareClipboardRows, await this.#clipboardEntries(), query);
					break;
			}
			if (ticket === this.#ticket) {
				beforeStore?.();
				this.results = rows;
				this.resultsQuery = query;
				if (tab === 'files' && rows.length > 0) void this.#addFileIcons(rows, ticket);
			}
		} catch (err) {
			console.error('Search failed:', err);
		}
	}

	// The icons come after the rows, which never wait for them; rows newer
	// than these keep theirs.
	async #addFileIcons(rows: SearchResult[], ticket: number): Promise<void> {
		const paths = rows.map((row) => (row.type === 'file' ? row.path : ''));
		let answer: unknown;
		try {
			answer = await getFileIcons(paths);
		} catch {
			return; // the rows keep their generic pictures
		}
		try {
			if (ticket === this.#ticket && this.results === rows) this.results = withFileIcons(rows, answer);
		} catch (err) {
			console.error('Search failed:', err);
		}
	}

	async #clipboardEntries(): Promise<unknown[]> {
		// An answer without entries means those of the version asked with.
		const held = this.#clipboard;
		let answer: unknown;
		try {
			answer = await getClipboardHistory(held.version);
		} catch {
			return [];
		}
		this.#clipboard = clipboardAfter(answer, held);
		return this.#clipboard.entries;
	}

	// The applications, and the learned order of the query's first letters.
	async #snippetEntries(): Promise<unknown[]> {
		const held = this.#snippets;
		let answer: unknown;
		try {
			answer = await getSnippets(held.version);
		} catch {
			return [];
		}
		this.#snippets = snippetsAfter(answer, held);
		return this.#snippets.snippets;
	}

	async #installedApps(query: string): Promise<{ apps: unknown[]; ranks: Record<string, number> }> {
		const held = this.#installed;
		let answer: unknown;
		try {
			answer = await getInstalledApps(held.version, query);
		} catch {
			return { apps: held.apps, ranks: {} };
		}
		this.#installed = installedAppsAfter(answer, held);
		return { apps: this.#installed.apps, ranks: launchRanks(answer) };
	}

	#match(
		tab: 'apps' | 'installed' | 'snippets' | 'clipboard',
		prepare: (answer: unknown, previous?: PreparedRows) => PreparedRows,
		answer: unknown,
		query: string
	): SearchResult[] {
		const prepared = prepare(answer, this.#prepared[tab]);
		this.#prepared[tab] = prepared;
		return matchRows(prepared, query);
	}

	/**
	 * A letter is about to be typed into the box, which will then hold
	 * `next`: starts its search now and says whether the letter is worth
	 * holding for the answer (letter-hold.ts); `beforeStore` lets it in just
	 * before the rows are stored. The tabs whose rows are filtered from an
	 * answer on the page are worth it; the Files search waits for the typing
	 * to stop, the Web row needs no answer, and the snippet command opens a
	 * dialog.
	 */
	searchAhead(next: string, beforeStore: () => void): boolean {
		const tab = this.activeTab;
		if (this.dialogs.open || isSnippetCommand(next)) return false;
		if (tab !== 'apps' && tab !== 'snippets' && tab !== 'clipboard') return false;
		this.#searchedAhead = { query: next, tab };
		void this.runSearch(next, tab, beforeStore);
		return true;
	}

	/** Runs the snippet command, or searches again for the current query and tab. */
	refreshResults(): void {
		if (isSnippetCommand(this.query)) {
			this.dialogs.newSnippetOpen = true;
			this.query = '';
			return;
		}
		if (this.activeTab === 'files' && !isBlank(this.query)) return;
		void this.runSearch(this.query, this.activeTab);
	}

	/**
	 * The refresh rule, run at start and on every change of the query or the
	 * tab (and of the file-search delay while it matters). Called from an
	 * effect: it reads exactly what it depends on.
	 */
	refreshRule(): void {
		const query = this.query;
		const tab = this.activeTab;
		const delayed = tab === 'files' && !isBlank(query);
		const delay = delayed ? this.settings.searchDebounceMs : null;
		untrack(() => {
			const ahead = this.#searchedAhead;
			this.#searchedAhead = null;
			if (ahead && ahead.query === query && ahead.tab === tab) return;
			if (this.fileSearchTimer !== null) {
				clearTimeout(this.fileSearchTimer);
				this.fileSearchTimer = null;
			}
			if (!delayed) {
				this.refreshResults();
				return;
			}
			// The rows stay as they are while the search waits, but an answer
			// still on its way for the previous query or tab is no longer wanted.
			this.#ticket++;
			this.fileSearchTimer = setTimeout(() => {
				this.fileSearchTimer = null;
				void this.runSearch(query, 'files');
			}, delay ?? 0);
		});
	}

	/**
	 * The launcher window was shown again: the refresh rule runs once for the
	 * current tab, so that the rows are not what the desktop looked like when
	 * it was hidden. A Files search runs at once; its typing delay is for
	 * keystrokes, and nobody is typing.
	 */
	refreshOnShow(): void {
		if (this.fileSearchTimer !== null) {
			clearTimeout(this.fileSearchTimer);
			this.fileSearchTimer = null;
		}
		if (this.activeTab === 'files' && !isBlank(this.query)) void this.runSearch(this.query, 'files');
		else this.refreshResults();
	}

	/**
	 * The window moved to a monitor of another scale: the rows ask for their
	 * icons at the new one, and are fetched again, as a host may answer with
	 * other icon paths for the new scale.
	 */
	scaleChanged(scale: number): void {
		if (scale === this.iconScale) return;
		this.iconScale = scale;
		this.refreshOnShow();
	}

	/**
	 * The launcher window was hidden. If its rows were taken away as it went
	 * (Escape empties the query and the rows), the rows for the empty query
	 * are fetched now, while nothing is drawn: otherwise the next showing
	 * would draw the empty list until its own refresh came, between the old
	 * rows still on screen and the new ones.
	 */
	refreshOnHide(): void {
		this.#leaving = null;
		if (this.results.length > 0 || !isBlank(this.query)) return;
		this.refreshResults();
	}

	/** Does the one thing a row stands for; repeated requests within the hold are dropped. */
	async activateResult(row: SearchResult): Promise<void> {
		if (this.activationBusy) return;
		this.activationBusy = true;
		try {
			switch (row.type) {
				case 'app':
					await focusWindow(row.id, row.app_name);
					break;
				case 'file':
					await openTarget(row.path);
					break;
				case 'launch':
					// Learned for the query the row was found for.
					await launchApp(row.id, this.resultsQuery);
					this.#hide();
					break;
				case 'snippet':
					this.dialogs.viewedSnippet = { title: row.title, content: row.content, tags: row.tags };
					break;
				case 'web':
					await openTarget(webSearchUrl(row.query));
					this.#hide();
					break;
				case 'clipboard':
					await writeClipboardText(row.text);
					this.#hide();
					break;
			}
		} catch (err) {
			console.error('Execution failed:', err);
		} finally {
			setTimeout(() => (this.activationBusy = false), activationHoldMs);
		}
	}

	/** Opens the folder that holds a path; a path without a folder opens nothing. */
	async openParentFolder(path: string): Promise<void> {
		const folder = parentFolder(path);
		if (folder === '') return;
		try {
			await openTarget(folder);
		} catch (err) {
			console.error('Open parent dir failed:', err);
		}
	}

	/** The clipboard row's add button: a new snippet with that text as content. */
	addClipboardAsSnippet(text: string): void {
		this.dialogs.newSnippetContent = text;
		this.dialogs.newSnippetOpen = true;
	}

	// Hiding is not waited for, and a refusal changes nothing the user could act on.
	#hide(): void {
		hideWindow().catch(() => {});
	}

	/**
	 * Escape: the box and the list emptied, and the launcher window put away.
	 * The list goes on drawing the rows it had until the window has gone
	 * (the hide is answered, or the page is hidden): the page draws until
	 * the web view tells it of the hidden window, and an empty list drawn
	 * then would be the window's last picture, which the next showing draws
	 * first before the rows fetched meanwhile.
	 */
	dismiss(): void {
		const leaving = { rows: this.#results, selected: this.selected };
		this.query = '';
		this.#replaceResults([]);
		if (leaving.rows.length > 0) this.#leaving = leaving;
		hideWindow()
			.catch(() => {})
			.then(() => {
				if (this.#leaving === leaving) this.#leaving = null;
			});
	}

	/** Tab: the next tab along the cycle. */
	cycleTab(): void {
		this.activeTab = nextTab(this.activeTab);
	}
}
