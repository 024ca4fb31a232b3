// How the query turns the host's answers into result rows, tab by tab. The
// rows the query contains keep the order of the host's answer; the looser
// matches come after them (matcher.ts).

import { fileName } from '$lib/file-name';
import { matchOrder, rowTexts, type RowTexts } from '$lib/matcher';
import type {
	AppResult,
	ClipboardResult,
	LaunchResult,
	SearchResult,
	SnippetResult
} from '$lib/search-result';

/** A query is blank when nothing but white space is left after trimming. */
export function isBlank(query: string): boolean {
	return query.trim() === '';
}

/** The snippet command: the query opens the new-snippet dialog instead of searching. */
export function isSnippetCommand(query: string): boolean {
	return query.startsWith('> snippet');
}

// The host's answers are checked as they are turned into rows, so that an
// answer of an unexpected shape fails here rather than in the drawing.
function list(answer: unknown, what: string): unknown[] {
	if (!Array.isArray(answer)) throw new TypeError(`${what}: expected a list, got ${typeof answer}`);
	return answer;
}

function text(value: unknown, what: string): string {
	if (typeof value !== 'string') throw new TypeError(`${what}: expected a string, got ${typeof value}`);
	return value;
}

function record(value: unknown, what: string): Record<string, unknown> {
	if (typeof value !== 'object' || value === null) throw new TypeError(`${what}: expected an object`);
	return value as Record<string, unknown>;
}

/**
 * The rows of one host answer, each with the lower-cased and folded texts a
 * query is matched against. The texts are worked out once per answer, not
 * per key.
 */
export type PreparedRows = { rows: SearchResult[]; texts: RowTexts[]; from?: unknown[] };

// Every keystroke brings the whole list again, nearly always unchanged. An
// entry equal to the one at the same place of the previous answer keeps that
// row and its texts, so only what changed is folded again and the list
// sees the very same row objects. `gapped` says how many of a row's fields,
// from the first, take gapped matches: the ones the row shows (all unless said).
function prepare<R extends SearchResult>(
	answer: unknown,
	what: string,
	previous: PreparedRows | undefined,
	read: (entry: unknown) => R,
	same: (row: R, entry: unknown) => boolean,
	fields: (row: R) => string[],
	gapped?: number
): PreparedRows {
	const entries = list(answer, what);
	// The very list the page held already (the host said it is unchanged).
	if (previous?.from === entries) return previous;
	const rows: SearchResult[] = new Array(entries.length);
	const texts: RowTexts[] = new Array(entries.length);
	for (let i = 0; i < entries.length; i++) {
		const old = previous?.rows[i] as R | undefined;
		if (old !== undefined && same(old, entries[i])) {
			rows[i] = old;
			texts[i] = previous!.texts[i];
			continue;
		}
		const row = read(entries[i]);
		rows[i] = row;
		texts[i] = rowTexts(fields(row), gapped);
	}
	return { rows, texts, from: entries };
}

function sameTags(a: string[] | null, b: unknown): boolean {
	if (a === null || b == null) return a === null && b == null;
	if (!Array.isArray(b) || a.length !== b.length) return false;
	return a.every((tag, i) => tag === b[i]);
}

export function prepareAppRows(answer: unknown, previous?: PreparedRows): PreparedRows {
	return prepare<AppResult>(
		answer,
		'open windows',
		previous,
		(entry) => {
			const w = record(entry, 'open window');
			if (typeof w.id !== 'number') throw new TypeError('open window: expected a numeric id');
			const row: AppResult = {
				type: 'app',
				id: w.id,
				app_name: text(w.app_name, 'app_name'),
				title: text(w.title, 'title')
			};
			if (w.icon != null) row.icon = text(w.icon, 'icon');
			return row;
		},
		(row, entry) => {
			const w = entry as Record<string, unknown> | null;
			return (
				w !== null &&
				w.id === row.id &&
				w.app_name === row.app_name &&
				w.title === row.title &&
				(w.icon ?? undefined) === row.icon
			);
		},
		(row) => [row.app_name, row.title]
	);
}

function sameTexts(a: string[], b: unknown): boolean {
	return Array.isArray(b) && a.length === b.length && a.every((t, i) => t === b[i]);
}

/** The installed applications: matched by their name and every other text the host gives. */
export function prepareLaunchRows(answer: unknown, previous?: PreparedRows): PreparedRows {
	return prepare<LaunchResult>(
		answer,
		'installed applications',
		previous,
		(entry) => {
			const a = record(entry, 'installed application');
			const texts = list(a.texts, 'texts').map((t) => text(t, 'text'));
			const icon = a.icon == null ? null : text(a.icon, 'icon');
			return { type: 'launch', id: text(a.id, 'id'), name: text(a.name, 'name'), texts, icon };
		},
		(row, entry) => {
			const a = entry as Record<string, unknown> | null;
			return (
				a !== null &&
				a.id === row.id &&
				a.name === row.name &&
				(a.icon ?? null) === row.icon &&
				sameTexts(row.texts, a.texts)
			);
		},
		(row) => [row.name, ...row.texts]
	);
}

/** The installed applications the page holds, and the host's version of them. */
export type HeldApps = { version: number; apps: unknown[] };

/**
 * What the page holds after an answer of `app_get_installed_apps` asked with
 * the version of `held`: the applications sent, or `held` while they are current.
 */
export function installedAppsAfter(answer: unknown, held: HeldApps): HeldApps {
	const { version, apps } = record(answer, 'installed applications');
	if (typeof version !== 'number') throw new TypeError('installed applications: expected a numeric version');
	if (apps !== null) return { version, apps: list(apps, 'installed applications') };
	if (version !== held.version) throw new TypeError('installed applications: none sent for a new version');
	return held;
}

/** The learned order of an answer of `app_get_installed_apps`: `{ id: score }`, empty when it has none. */
export function launchRanks(answer: unknown): Record<string, number> {
	const { ranks } = record(answer, 'installed applications');
	if (ranks == null) return {};
	const checked = record(ranks, 'launch ranks') as Record<string, unknown>;
	for (const score of Object.values(checked)) {
		if (typeof score !== 'number') throw new TypeError('launch ranks: expected numeric scores');
	}
	return checked as Record<string, number>;
}

/**
 * The installed-application rows as the query found them, those the user
 * started more often and more lately for its first letters first, by their
 * rank; the others, and rows of equal rank, keep the order they came in.
 */
export function learnedOrder(rows: SearchResult[], ranks: Record<string, number>): SearchResult[] {
	const rank = (row: SearchResult) =>
		row.type === 'launch' && Object.hasOwn(ranks, row.id) ? ranks[row.id] : 0;
	if (!rows.some((row) => rank(row) > 0)) return rows;
	return rows
		.map((row, at) => ({ row, at, rank: rank(row) }))
		.sort((a, b) => b.rank - a.rank || a.at - b.at)
		.map((r) => r.row);
}

export function prepareSnippetRows(answer: unknown, previous?: PreparedRows): PreparedRows {
	return prepare<SnippetResult>(
		answer,
		'snippets',
		previous,
		(entry) => {
			const s = record(entry, 'snippet');
			const tags = s.tags == null ? null : list(s.tags, 'tags').map((t) => text(t, 'tag'));
			return { type: 'snippet', title: text(s.title, 'title'), content: text(s.content, 'content'), tags };
		},
		(row, entry) => {
			const s = entry as Record<string, unknown> | null;
			return s !== null && s.title === row.title && s.content === row.content && sameTags(row.tags, s.tags);
		},
		(row) => [row.title, row.content, ...(row.tags ?? [])],
		// The row shows its title alone: content and tags match only as they are.
		1
	);
}

export function prepareClipboardRows(answer: unknown, previous?: PreparedRows): PreparedRows {
	return prepare<ClipboardResult>(
		answer,
		'clipboard history',
		previous,
		(entry) => ({ type: 'clipboard', text: text(entry, 'clipboard entry') }),
		(row, entry) => entry === row.text,
		(row) => [row.text]
	);
}

/** The snippets the page holds, and the host's version of them. */
export type HeldSnippets = { version: number; snippets: unknown[] };

/**
 * What the page holds after an answer of `get_snippets` asked with the
 * version of `held`: the snippets sent, or `held` while they are current.
 */
export function snippetsAfter(answer: unknown, held: HeldSnippets): HeldSnippets {
	const { version, snippets } = record(answer, 'snippets');
	if (typeof version !== 'number') throw new TypeError('snippets: expected a numeric version');
	if (snippets !== null) return { version, snippets: list(snippets, 'snippets') };
	if (version !== held.version) throw new TypeError('snippets: none sent for a new version');
	return held;
}

/** The clipboard entries the page holds, and the host's version of them. */
export type HeldClipboard = { version: number; entries: unknown[] };

/**
 * What the page holds after an answer of `get_clipboard_history` asked with
 * the version of `held`: the entries sent, or `held` itself while the host
 * says it is still current.
 */
export function clipboardAfter(answer: unknown, held: HeldClipboard): HeldClipboard {
	const { version, entries } = record(answer, 'clipboard history');
	if (typeof version !== 'number') throw new TypeError('clipboard history: expected a numeric version');
	if (entries !== null) return { version, entries: list(entries, 'clipboard history') };
	if (version !== held.version) throw new TypeError('clipboard history: no entries for a new version');
	return held;
}

/**
 * The rows the query finds, in the matcher's order: first those whose texts
 * contain the query, lower-cased as it stands (not trimmed, so leading and
 * trailing spaces take part), in the host's order. A blank query keeps every
 * row.
 */
export function matchRows(prepared: PreparedRows, query: string): SearchResult[] {
	if (isBlank(query)) return prepared.rows.slice();
	return matchOrder(prepared.texts, query).map((i) => prepared.rows[i]);
}

export function appRows(answer: unknown, query: string): SearchResult[] {
	return matchRows(prepareAppRows(answer), query);
}

export function fileRows(answer: unknown): SearchResult[] {
	return list(answer, 'file paths').map((entry) => {
		const path = text(entry, 'file path');
		return { type: 'file', path, name: fileName(path) };
	});
}

/**
 * The file rows with the icons of an answer of `get_file_icons` asked with
 * their paths; rows without one stay as they are (and the very same object).
 */
export function withFileIcons(rows: SearchResult[], answer: unknown): SearchResult[] {
	const icons = list(answer, 'file icons');
	if (icons.length !== rows.length) throw new TypeError('file icons: one per row expected');
	return rows.map((row, i) => {
		const icon = icons[i];
		if (icon == null || row.type !== 'file') return row;
		return { ...row, icon: text(icon, 'file icon') };
	});
}

export function snippetRows(answer: unknown, query: string): SearchResult[] {
	return matchRows(prepareSnippetRows(answer), query);
}

export function webRows(query: string): SearchResult[] {
	return isBlank(query) ? [] : [{ type: 'web', query }];
}

export function clipboardRows(answer: unknown, query: string): SearchResult[] {
	return matchRows(prepareClipboardRows(answer), query);
}
