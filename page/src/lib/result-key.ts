import { textStart } from '$lib/one-line';
import type { SearchResult } from '$lib/search-result';

/** The string by which the result list tells rows apart and remembers the selection. */
export function resultKey(row: SearchResult): string {
	switch (row.type) {
		case 'snippet':
			return `snippet-${row.title}`;
		case 'app':
			return `app-${row.id}`;
		case 'web':
			return `web-${row.query}`;
		case 'clipboard':
			return `clip-${row.text}`;
		case 'file':
			return `file-${row.path}`;
		case 'launch':
			return `launch-${row.id}`;
	}
}

/**
 * The key as the row's element carries it (`data-value`). A copied text can
 * be megabytes, and the web view copies and hashes an attribute's whole
 * value whenever a row is drawn, tens of milliseconds for a list of such
 * rows; the start of a long key marks the row just as well, and the list
 * itself compares whole keys.
 */
export function keyMark(row: SearchResult): string {
	return textStart(resultKey(row));
}
