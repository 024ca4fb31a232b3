// The page's only way to the host: one typed function per command and shell
// operation. The host injects `window.__kavri` before the page runs; every
// call returns a promise that rejects with the host's error text (a string).
// Answers that the search model turns into rows arrive unchecked (`unknown`):
// it checks their shape as it reads them.

import storedDefaults from '$lib/default-settings.json';

type HostBridge = {
	invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
	shell(operation: string, args: Record<string, unknown>): Promise<unknown>;
};

declare global {
	interface Window {
		__kavri?: HostBridge;
	}
}

/** The settings record as the host stores it and answers `get_settings`. */
export type StoredSettings = {
	shortcut: string;
	theme_color: string;
	font_family: string;
	search_dirs: string[];
	theme_mode: string;
	show_invisibles: boolean;
	search_debounce_ms: number;
};

/**
 * What the page assumes until the stored settings are loaded. The folder list
 * is empty: only the host knows the user's Desktop folder.
 */
export const defaultSettings: Readonly<StoredSettings> = storedDefaults;

/** The `save_settings` arguments: every key, camel case; a null delay keeps the stored one. */
export type SaveSettingsArgs = {
	shortcut: string;
	themeColor: string;
	fontFamily: string;
	searchDirs: string[];
	themeMode: string;
	showInvisibles: boolean;
	searchDebounceMs: number | null;
};

export type SaveSnippetArgs = { title: string; content: string; tags: string[] | null };

function bridge(): HostBridge {
	const host = window.__kavri;
	if (!host) throw 'host bridge is not available';
	return host;
}

async function invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
	return bridge().invoke(command, args);
}

export async function getSettings(): Promise<StoredSettings> {
	return (await invoke('get_settings')) as StoredSettings;
}

export async function saveSettings(args: SaveSettingsArgs): Promise<void> {
	await invoke('save_settings', args);
}

/**
 * Asked with the version of the snippets the page holds (0 for none), the
 * host answers `{ version, snippets }`, snippets null while they are still those.
 */
export function getSnippets(since: number): Promise<unknown> {
	return invoke('get_snippets', { since });
}

export async function saveSnippet(args: SaveSnippetArgs): Promise<void> {
	await invoke('save_snippet', args);
}

export async function deleteSnippet(title: string): Promise<void> {
	await invoke('delete_snippet', { title });
}

export function getOpenWindows(): Promise<unknown> {
	return invoke('app_get_open_windows');
}

/**
 * Asked with the version of the applications the page holds (0 for none),
 * the host answers `{ version, apps, ranks }`, apps null while they are
 * still those, and ranks the learned order for the query: `{ id: score }`
 * of the applications started after queries of the same first letters.
 */
export function getInstalledApps(since: number, query: string): Promise<unknown> {
	return invoke('app_get_installed_apps', { since, query });
}

/** Starts an installed application, found for `query`; rejects with the system's error text. */
export async function launchApp(id: string, query: string): Promise<void> {
	await invoke('launch_app', { id, query });
}

/** The icon of each path's content type, guessed from its name: a path on the page's origin, or null. */
export function getFileIcons(paths: string[]): Promise<unknown> {
	return invoke('get_file_icons', { paths });
}

/** Paths already matched by the host; the query goes as typed. */
export function searchFiles(query: string): Promise<unknown> {
	return invoke('search_files', { query });
}

/**
 * Asked with the version of the entries the page holds (0 for none: the
 * host's history starts empty at version 0), the host answers
 * `{ version, entries }`, entries null while they are still those.
 */
export function getClipboardHistory(since: number): Promise<unknown> {
	return invoke('get_clipboard_history', { since });
}

export async function focusWindow(id: number, appName: string): Promise<void> {
	await invoke('focus_window', { id, appName });
}

/** Opens a file, a folder or a web address with the desktop's default handler. */
export async function openTarget(path: string): Promise<void> {
	await invoke('open_target', { path });
}

/** The tab the host asked the launcher to show (its tray can), once; null when none. */
export function takeRequestedTab(): Promise<unknown> {
	return invoke('take_requested_tab');
}

/** Asks the shell to hide the launcher window. */
export async function hideWindow(): Promise<void> {
	await bridge().shell('window.hide', {});
}

/** Writes plain text to the system clipboard through the host. */
export async function writeClipboardText(text: string): Promise<void> {
	await bridge().shell('clipboard.writeText', { text });
}
