import { describe, expect, it } from 'vitest';
import { nextTab, type TabId } from '$lib/tabs';

describe('tabs', () => {
	it.each<[TabId, TabId]>([
		['apps', 'files'],
		['files', 'snippets'],
		['snippets', 'web'],
		['web', 'clipboard'],
		['clipboard', 'apps']
	])('Tab on %s goes to %s', (from, to) => {
		expect(nextTab(from)).toBe(to);
	});
});
