import { describe, expect, it } from 'vitest';
import { appIconFor } from '$lib/app-icon';

describe('appIconFor', () => {
	it.each([
		['Google Chrome', 'New Tab', 'globe'],
		// The browser group is tested first, so chrome wins over code.
		['Chrome', 'Visual Studio Code docs', 'globe'],
		// "edge" inside a longer word still counts.
		['Files', 'Knowledge base', 'globe'],
		['FIREFOX', '', 'globe'],
		['WebBrowser', 'x', 'globe'],
		['Code', 'main.cpp', 'code'],
		['gedit', 'notes', 'code'],
		['nvim', 'buffer', 'code'],
		['IntelliJ IDEA', 'p', 'code'],
		// The code group is tested before the terminal group.
		['Cursor', 'terminal', 'code'],
		['xterm', 'bash', 'terminal'],
		['Alacritty', 'x', 'terminal'],
		['x', 'PowerShell 7', 'terminal'],
		['Files', 'ホーム', 'app-window'],
		['', '', 'app-window'],
		// The two texts are joined by a space: a word cannot span the join.
		['chr', 'ome', 'app-window']
	])('%j + %j -> %s', (appName, title, icon) => {
		expect(appIconFor(appName, title)).toBe(icon);
	});
});
