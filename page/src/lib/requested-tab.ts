// The host may ask for a tab when it shows the launcher (the tray's item for
// all snippets does); the page asks it each time it is shown.

import { takeRequestedTab } from '$lib/host';
import { tabs, type TabId } from '$lib/tabs';

/** The tab asked for, or null for none, an unknown name or a failed call (logged). */
export async function requestedTab(): Promise<TabId | null> {
	try {
		const asked = await takeRequestedTab();
		return tabs.find((tab) => tab.id === asked)?.id ?? null;
	} catch (err) {
		console.error('Failed to read the requested tab:', err);
		return null;
	}
}
