// The page's working copy of the stored settings. The settings dialog edits it
// in place; the page reads the theme, font, delay and show-invisibles from it.

import { defaultSettings, getSettings, type SaveSettingsArgs, type StoredSettings } from '$lib/host';
import { applyThemeMode } from '$lib/theme';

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

export function defaultPageSettings(): PageSettings {
	return fromStored(defaultSettings);
}

function fromStored(stored: Readonly<StoredSettings>): PageSettings {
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
 * failure the page keeps what it had, the error console hears of it, and the
 * host's text is returned (null after a load that worked).
 */
export async function loadPageSettings(settings: PageSettings): Promise<string | null> {
	let failure: string | null = null;
	try {
		Object.assign(settings, fromStored(await getSettings()));
	} catch (err) {
		console.error('Failed to load settings:', err);
		failure = String(err);
	}
	applyThemeMode(settings.themeMode);
	return failure;
}

/** The search-folders text as a list: one entry per line, trimmed, empty lines dropped. */
export function folderList(text: string): string[] {
	return text
		.split('\n')
		.map((line) => line.trim())
		.filter((line) => line !== '');
}

/** The seven `save_settings` arguments, taken from the page settings as they stand. */
export function saveSettingsArgs(s: PageSettings): SaveSettingsArgs {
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
