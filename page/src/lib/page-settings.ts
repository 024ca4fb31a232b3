// The page's working copy of the stored settings. The settings dialog edits it
// in place; the page reads the theme, font, delay and show-invisibles from it.

import { invoke } from './host';
import { applyThemeMode } from './theme';
import type { Launcher } from './launcher.svelte';

export type PageSettings = {
	shortcut: string;
	themeColor: string;
	fontFamily: string;
	/** One folder path per line. */
	searchDirs: string;
	themeMode: string;
	showInvisibles: boolean;
	/** Milliseconds before a file search; null while the delay field is empty. */
	searchDebounceMs: number | null;
};

/** The settings record as the host answers `get_settings`. */
type StoredSettings = {
	shortcut: string;
	theme_color: string;
	font_family: string;
	search_dirs: string[];
	theme_mode: string;
	show_invisibles: boolean;
	search_debounce_ms: number;
};

export function defaultPageSettings(): PageSettings {
	return {
		shortcut: 'Ctrl+Space',
		themeColor: 'zinc',
		fontFamily: 'sans',
		searchDirs: '',
		themeMode: 'system',
		showInvisibles: false,
		searchDebounceMs: 500
	};
}

function fromStored(stored: StoredSettings): PageSettings {
	return {
		shortcut: stored.shortcut,
		themeColor: stored.theme_color,
		fontFamily: stored.font_family,
		searchDirs: stored.search_dirs.join('\n'),
		themeMode: stored.theme_mode,
		showInvisibles: stored.show_invisibles,
		searchDebounceMs: stored.search_debounce_ms
	};
}

/**
 * Loads the stored settings into the page, then applies the theme mode. On
 * failure the page keeps what it had and only the error console hears of it.
 */
export async function loadPageSettings(launcher: Launcher): Promise<void> {
	try {
		const loaded = fromStored(await invoke<StoredSettings>('get_settings'));
		Object.assign(launcher.settings, loaded);
	} catch (err) {
		console.error('Failed to load settings:', err);
	}
	applyThemeMode(launcher.settings.themeMode);
}

/** The search-folders text as a list: one entry per line, trimmed, empty lines dropped. */
export function folderList(text: string): string[] {
	return text
		.split('\n')
		.map((line) => line.trim())
		.filter((line) => line !== '');
}

/** The seven `save_settings` arguments, taken from the page settings as they stand. */
export function saveSettingsArgs(s: PageSettings): Record<string, unknown> {
	return {
		shortcut: s.shortcut,
		themeColor: s.themeColor,
		fontFamily: s.fontFamily,
		searchDirs: folderList(s.searchDirs),
		themeMode: s.themeMode,
		showInvisibles: s.showInvisibles,
		searchDebounceMs: s.searchDebounceMs
	};
}
