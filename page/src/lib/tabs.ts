// The five tabs of the launcher, in the order of their buttons and of the Tab key.

export type TabId = 'apps' | 'files' | 'snippets' | 'web' | 'clipboard';

export type Tab = { id: TabId; label: string; placeholder: string };

export const tabs: Tab[] = [
	{ id: 'apps', label: 'Apps', placeholder: 'アプリを検索...' },
	{ id: 'files', label: 'Files', placeholder: 'ファイルを検索...' },
	{ id: 'snippets', label: 'Snippets', placeholder: 'スニペットを検索...' },
	{ id: 'web', label: 'Web', placeholder: 'Webで検索...' },
	{ id: 'clipboard', label: 'Clipboard', placeholder: 'クリップボードを検索...' }
];

/** The tab after the given one, the last one leading back to the first. */
export function nextTab(id: TabId): TabId {
	const at = tabs.findIndex((tab) => tab.id === id);
	return tabs[(at + 1) % tabs.length].id;
}

export function placeholderOf(id: TabId): string {
	return tabs.find((tab) => tab.id === id)?.placeholder ?? '';
}
