// The launcher page's one state: the query, the tab, the rows, the dialogs
// and the page settings, with the operations that search and act on rows.

import { untrack, type Component } from 'svelte';
import AppWindow from '@lucide/svelte/icons/app-window';
import Code from '@lucide/svelte/icons/code';
import Globe from '@lucide/svelte/icons/globe';
import Terminal from '@lucide/svelte/icons/terminal';
import { appIconFor, type AppIcon } from './app-icon';
import { hideWindow, invoke, writeClipboardText } from './host';
import { defaultPageSettings, type PageSettings } from './page-settings';
import { parentFolder } from './parent-folder';
import { resultKey } from './result-key';
import {
	fileRows,
	isBlank,
	isSnippetCommand,
	matchRows,
	prepareAppRows,
	prepareClipboardRows,
	prepareSnippetRows,
	webRows,
	type PreparedRows
} from './search-model';
import type { SearchResult } from './search-result';
import { nextTab, type TabId } from './tabs';
import { webSearchUrl } from './web-search';

export type { TabId } from './tabs';
export type { SearchResult } from './search-result';
export type ViewedSnippet = { title: string; content: string; tags: string[] | null };

const appIcons: Record<AppIcon, Component> = {
	globe: Globe,
	code: Code,
	terminal: Terminal,
	'app-window': AppWindow
};

// How long after an activation further activations are dropped: one Enter
// reaches the row twice, and a double click is two clicks and a dblclick.
const activationHoldMs = 300;

export class Launcher {
	query = $state('');
	results = $state.raw<SearchResult[]>([]);
	activeTab = $state<TabId>('apps');
	fileSearchTimer: ReturnType<typeof setTimeout> | null = null;

	newSnippetOpen = $state(false);
	newSnippetTitle = $state('');
	newSnippetContent = $state('');
	newSnippetTags = $state('');
	viewedSnippet = $state<ViewedSnippet | null>(null);
	settingsOpen = $state(false);
	settings = $state<PageSettings>(defaultPageSettings());

	searchInput: HTMLInputElement | null = null;
	activationBusy = false;

	// Answers carry no mark of the query or tab they answer. Every change of
	// `results` takes a new ticket, and an answer stores its rows only while
	// its ticket is still the newest, so a late answer never covers newer rows.
	#ticket = 0;
	// The last answer of each listing tab, prepared for matching, so that the
	// next answer only has to look again at the entries that changed.
	#prepared: Partial<Record<'apps' | 'snippets' | 'clipboard', PreparedRows>> = {};

	get dialogOpen(): boolean {
		return this.newSnippetOpen || this.settingsOpen || this.viewedSnippet !== null;
	}

	focusSearch(): void {
		this.searchInput?.focus();
	}

	resultKey = resultKey;

	pickAppIcon(appName: string, title: string): Component {
		return appIcons[appIconFor(appName, title)];
	}

	#replaceResults(rows: SearchResult[]): void {
		this.#ticket++;
		this.results = rows;
	}

	/** Fetches the rows of a tab for a query and stores them, unless newer rows came first. */
	async runSearch(query: string, tab: TabId): Promise<void> {
		const ticket = ++this.#ticket;
		// A failed host call counts as an empty answer, silently.
		const ask = (command: string, args: Record<string, unknown> = {}) =>
			invoke<unknown>(command, args).catch(() => []);
		try {
			let rows: SearchResult[];
			switch (tab) {
				case 'apps':
					rows = this.#match('apps', prepareAppRows, await ask('app_get_open_windows'), query);
					break;
				case 'files':
					rows = isBlank(query) ? [] : fileRows(await ask('search_files', { query }));
					break;
				case 'snippets':
					rows = this.#match('snippets', prepareSnippetRows, await ask('get_snippets'), query);
					break;
				case 'web':
					rows = webRows(query);
					break;
				case 'clipboard':
					rows = this.#match('clipboard', prepareClipboardRows, await ask('get_clipboard_history'), query);
					break;
			}
			if (ticket === this.#ticket) this.results = rows;
		} catch (err) {
			console.error('Search failed:', err);
		}
	}

	#match(
		tab: 'apps' | 'snippets' | 'clipboard',
		prepare: (answer: unknown, previous?: PreparedRows) => PreparedRows,
		answer: unknown,
		query: string
	): SearchResult[] {
		const prepared = prepare(answer, this.#prepared[tab]);
		this.#prepared[tab] = prepared;
		return matchRows(prepared, query);
	}

	/** Runs the snippet command, or searches again for the current query and tab. */
	refreshResults(): void {
		if (isSnippetCommand(this.query)) {
			this.newSnippetOpen = true;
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

	/** Does the one thing a row stands for; repeated requests within the hold are dropped. */
	async activateResult(row: SearchResult): Promise<void> {
		if (this.activationBusy) return;
		this.activationBusy = true;
		try {
			switch (row.type) {
				case 'app':
					await invoke('focus_window', { id: row.id, appName: row.app_name });
					break;
				case 'file':
					await invoke('open_target', { path: row.path });
					break;
				case 'snippet':
					this.viewedSnippet = { title: row.title, content: row.content, tags: row.tags };
					break;
				case 'web':
					await invoke('open_target', { path: webSearchUrl(row.query) });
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
			await invoke('open_target', { path: folder });
		} catch (err) {
			console.error('Open parent dir failed:', err);
		}
	}

	/** The clipboard row's add button: a new snippet with that text as content. */
	addClipboardAsSnippet(text: string): void {
		this.newSnippetContent = text;
		this.newSnippetOpen = true;
	}

	// Hiding is not waited for, and a refusal changes nothing the user could act on.
	#hide(): void {
		hideWindow().catch(() => {});
	}

	onWindowKeyDown(e: KeyboardEvent): void {
		if (this.dialogOpen) return;
		switch (e.key) {
			case 'Escape':
				e.preventDefault();
				this.query = '';
				this.#replaceResults([]);
				this.#hide();
				break;
			case 'ArrowDown':
			case 'ArrowUp':
				if (this.searchInput && document.activeElement !== this.searchInput) this.focusSearch();
				break;
			case 'Tab':
				e.preventDefault();
				this.activeTab = nextTab(this.activeTab);
				this.focusSearch();
				break;
			case 'Enter': {
				// Enter that confirms an input method's text is not meant for the rows.
				if (e.isComposing || e.keyCode === 229) break;
				const selected =
					document.querySelector<HTMLElement>('[data-selected="true"]') ??
					document.querySelector<HTMLElement>('[data-selected]');
				selected?.click();
				break;
			}
		}
	}

	onWindowWheel(e: WheelEvent): void {
		if (this.dialogOpen) return;
		if (this.results.length === 0 || !this.searchInput) return;
		e.preventDefault();
		if (e.deltaY === 0) return;
		const key = e.deltaY > 0 ? 'ArrowDown' : 'ArrowUp';
		this.searchInput.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
	}
}
