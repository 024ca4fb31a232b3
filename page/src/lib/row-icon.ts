// Which picture a row shows: its own icon once that has loaded, and until
// then, or for good where there is none, a drawing for its kind. Open
// windows and installed applications get one of four drawings, guessed from
// their names (app-icon.ts).

import { appIconFor, type AppIcon } from '$lib/app-icon';
import type { SearchResult } from '$lib/search-result';

export type KindIcon = AppIcon | 'file' | 'clipboard-list';

/** The address of the row's own icon, for the kinds that can have one and only once the host found it. */
export function ownIconOf(row: SearchResult): string | null {
	return row.type === 'app' || row.type === 'launch' || row.type === 'file' ? (row.icon ?? null) : null;
}

/** The drawing a row shows while it has no icon of its own. */
export function kindIconOf(row: SearchResult): KindIcon {
	switch (row.type) {
		case 'app':
			return appIconFor(row.app_name, row.title);
		case 'launch':
			return appIconFor(row.name, '');
		case 'file':
			return 'file';
		case 'web':
			return 'globe';
		case 'snippet':
		case 'clipboard':
			return 'clipboard-list';
	}
}
