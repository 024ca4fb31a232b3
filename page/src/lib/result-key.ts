import type { SearchResult } from './search-result';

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
	}
}
