import { describe, expect, it } from 'vitest';
import { nextTab, placeholderOf, tabs, type TabId } from './tabs';

describe('tabs', () => {
	it('keeps the fixed order, labels and placeholders', () => {
		expect(tabs.map((t) => [t.id, t.label, t.placeholder])).toEqual([
			['apps', 'Apps', 'アプリを検索...'],
			['files', 'Files', 'ファイルを検索...'],
			['snippets', 'Snippets', 'スニペットを検索...'],
			['web', 'Web', 'Webで検索...'],
			['clipboard', 'Clipboard', 'クリップボードを検索...']
		]);
	});

	it.each<[TabId, TabId]>([
		['apps', 'files'],
		['files', 'snippets'],
		['snippets', 'web'],
		['web', 'clipboard'],
		['clipboard', 'apps']
	])('Tab on %s goes to %s', (from, to) => {
		expect(nextTab(from)).toBe(to);
	});

	it('gives each tab its placeholder', () => {
		expect(placeholderOf('web')).toBe('Webで検索...');
	});
});
