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

/**
 * The address a row's icon is asked for at: the host's path with the scale
 * the page is drawn at (window.devicePixelRatio), which the host makes it
 * for. A path names one icon for good and may stay cached, so the scale is
 * part of the address: after a move to a monitor of another scale the
 * address is new and the icon is asked for again.
 */
export function iconAddress(path: string, scale: number): string {
	const shown = Number.isFinite(scale) && scale > 0 ? Math.round(scale * 100) / 100 : 1;
	return `${path}${path.includes('?') ? '&' : '?'}scale=${shown}`;
}

/**
 * Calls `changed` with the page's new scale each time it changes, until the
 * returned function is called. A media query of the current resolution
 * stops matching when it changes; a new one is asked each time.
 */
export function watchScale(changed: (scale: number) => void): () => void {
	let query: MediaQueryList | null = null;
	const onChange = () => {
		listen();
		changed(window.devicePixelRatio);
	};
	const listen = () => {
		query?.removeEventListener('change', onChange);
		query = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
		query.addEventListener('change', onChange);
	};
	listen();
	return () => query?.removeEventListener('change', onChange);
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
