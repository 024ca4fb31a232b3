// The dark flag of the page: the class `dark` on the root element. The
// palette itself never changes; only rules written for dark mode look at it.

const darkQuery = '(prefers-color-scheme: dark)';

/** Whether a theme mode means dark: "dark" and "light" decide, anything else follows the system. */
export function isDark(mode: string, prefersDark: () => boolean): boolean {
	if (mode === 'dark') return true;
	if (mode === 'light') return false;
	return prefersDark();
}

/** The web view's colour-scheme preference as it stands now; false where it offers none. */
export function systemPrefersDark(): boolean {
	return typeof window.matchMedia === 'function' && window.matchMedia(darkQuery).matches;
}

/**
 * Sets or clears `dark` on the root element for a theme mode. The system
 * preference is read only here, so a later change of it waits for the next call.
 */
export function applyThemeMode(mode: string): void {
	document.documentElement.classList.toggle('dark', isDark(mode, systemPrefersDark));
}
