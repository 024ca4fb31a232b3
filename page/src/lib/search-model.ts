// How the query turns the host's answers into result rows, tab by tab. The
// page never sorts: rows keep the order of the host's answer.

import { fileName } from './file-name';
import type { SearchResult } from './search-result';

/** A query is blank when nothing but white space is left after trimming. */
export function isBlank(query: string): boolean {
	return query.trim() === '';
}

/** The snippet command: the query opens the new-snippet dialog instead of searching. */
export function isSnippetCommand(query: string): boolean {
	return query.startsWith('> snippet');
}

// The matching is a plain substring test of the lower-cased texts; the query
// is not trimmed, so leading and trailing spaces take part.
function contains(field: string, needle: string): boolean {
	return field.toLowerCase().includes(needle);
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

export function appRows(answer: unknown, query: string): SearchResult[] {
	const needle = query.toLowerCase();
	const rows: SearchResult[] = list(answer, 'open windows').map((entry) => {
		const w = record(entry, 'open window');
		if (typeof w.id !== 'number') throw new TypeError('open window: expected a numeric id');
		return { type: 'app', id: w.id, app_name: text(w.app_name, 'app_name'), title: text(w.title, 'title') };
	});
	if (isBlank(query)) return rows;
	return rows.filter((r) => r.type === 'app' && (contains(r.app_name, needle) || contains(r.title, needle)));
}

export function fileRows(answer: unknown): SearchResult[] {
	return list(answer, 'file paths').map((entry) => {
		const path = text(entry, 'file path');
		return { type: 'file', path, name: fileName(path) };
	});
}

export function snippetRows(answer: unknown, query: string): SearchResult[] {
	const needle = query.toLowerCase();
	const rows = list(answer, 'snippets').map((entry) => {
		const s = record(entry, 'snippet');
		const tags = s.tags == null ? null : list(s.tags, 'tags').map((t) => text(t, 'tag'));
		return { type: 'snippet' as const, title: text(s.title, 'title'), content: text(s.content, 'content'), tags };
	});
	if (isBlank(query)) return rows;
	return rows.filter(
		(s) =>
			contains(s.title, needle) ||
			contains(s.content, needle) ||
			(s.tags?.some((tag) => contains(tag, needle)) ?? false)
	);
}

export function webRows(query: string): SearchResult[] {
	return isBlank(query) ? [] : [{ type: 'web', query }];
}

export function clipboardRows(answer: unknown, query: string): SearchResult[] {
	const needle = query.toLowerCase();
	const entries = list(answer, 'clipboard history').map((entry) => text(entry, 'clipboard entry'));
	const kept = isBlank(query) ? entries : entries.filter((entry) => contains(entry, needle));
	return kept.map((entry) => ({ type: 'clipboard', text: entry }));
}
